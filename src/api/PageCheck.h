#pragma once
// The check every downloaded page passes before any of it is used: the EVE API envelope
// (an <eveapi> root holding a <result>, or an <error>), then the data a record kind needs.
// Each importer declares once, per record kind, the values a row (or the result) must carry
// and of which kind they are; the XML cache runs the check on a fresh download, so a page
// that fails it is neither stored nor handed to an importer.
//
//     constexpr cPageField kRefTypeRow[] = {{"refTypeID", PageValue::Int32}, {"refTypeName", PageValue::Text}};
//     constexpr cPageSchema kRefTypes{"reference type list", {}, kRefTypeRow};
//     cache.Schema = &kRefTypes;
//
// Unknown extra attributes are ignored. An optional value may be missing, but when it is
// there it must be valid for its kind; only missing required data fails a page.

#include <QString>
#include <pugixml.hpp>
#include <span>

enum class PageValue {
    Id32,   // non-negative 32-bit integer
    Id64,   // non-negative 64-bit integer (leading zeros allowed)
    Int32,  // signed 32-bit integer
    Money,  // decimal ISK amount that fits the 1/10000 ISK counter
    Date,   // "yyyy-mm-dd hh:nn:ss", a real date and time
    Bool,   // "True"/"False"/"1"/"0" in any case
    Text,   // anything, also empty
};

struct cPageField {
    const char* name;
    PageValue kind;
    bool required = true;
};

struct cPageSchema {
    const char* pageName;                      // for messages: "asset list"
    std::span<const cPageField> resultFields;  // child elements of <result>
    std::span<const cPageField> rowFields;     // attributes of each row of the first result row set
    bool nestedRows = false;                   // rows may hold row sets of further rows (assets)
};

// Empty when the page's envelope is usable, else the fault: no <eveapi> root, no <result>.
// An <error> element is reported by the API client before this check.
QString CheckEnvelope(const pugi::xml_document& doc);
// Empty when the page carries everything the schema requires, else the first fault, naming
// the row and attribute ("row 3: the attribute \"itemID\" is missing").
QString CheckPage(const pugi::xml_document& doc, const cPageSchema& schema);
// Whether text is a valid value of the kind.
bool IsValidPageValue(const char* text, PageValue kind);
