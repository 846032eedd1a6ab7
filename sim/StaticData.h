#pragma once
// The small, fixed slice of real game data that the simulated world is built from: item types,
// stations, solar systems, regions, conquerable stations, inventory flags and the journal
// reference types. Tests that need matching static tables can read them from here.

#include <cstdint>
#include <span>
#include <string_view>

namespace tv::sim {

struct StaticType
{
    int typeID;
    int groupID;
    int marketGroupID; // 0: not on the market
    std::string_view typeName;
    std::int64_t basePrice; // a plausible unit price in 1/100 ISK
};

struct StaticRegion
{
    int regionID;
    std::string_view regionName;
};

struct StaticSolarSystem
{
    int solarSystemID;
    int regionID;
    std::string_view solarSystemName;
};

struct StaticStation
{
    int stationID;
    int solarSystemID;
    int regionID;
    std::string_view stationName;
};

// A player-owned station as the conquerable station list reports it.
struct StaticOutpost
{
    int stationID;
    std::string_view stationName;
    int stationTypeID;
    int solarSystemID;
    int corporationID;
    std::string_view corporationName;
};

struct StaticRefType
{
    int refTypeID;
    std::string_view refTypeName;
};

std::span<const StaticType> StaticTypes();
std::span<const StaticRegion> StaticRegions();
std::span<const StaticSolarSystem> StaticSolarSystems();
std::span<const StaticStation> StaticStations();
std::span<const StaticOutpost> StaticOutposts();
std::span<const StaticRefType> StaticRefTypes();

const StaticType* FindStaticType(int typeID);
const StaticStation* FindStaticStation(int stationID);
const StaticSolarSystem* FindStaticSolarSystem(int solarSystemID);

// Well-known non-player parties that appear in journals.
inline constexpr int kConcordID = 1000125;
inline constexpr std::string_view kConcordName = "CONCORD";
inline constexpr int kSccID = 1000132;
inline constexpr std::string_view kSccName = "Secure Commerce Commission";

} // namespace tv::sim
