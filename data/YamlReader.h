#pragma once
// A pull reader over libyaml's event stream. The game data files are hundreds of megabytes,
// so nothing is built in memory: the converter walks the events and skips what it does not
// need. Every problem (unreadable file, syntax error, unexpected structure) is thrown as a
// YamlError that names the file and line.

#include <cstdio>
#include <stdexcept>
#include <string>

#include <yaml.h>

namespace sdeconv {

class YamlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class YamlReader final
{
public:
    enum class Kind { StreamEnd, MappingStart, MappingEnd, SequenceStart, SequenceEnd, Scalar, Other };

    explicit YamlReader(const std::string& path);
    ~YamlReader();
    YamlReader(const YamlReader&) = delete;
    YamlReader& operator=(const YamlReader&) = delete;

    // Moves to the next node-level event (stream and document markers are passed over).
    Kind next();
    Kind kind() const { return m_kind; }
    // The text of the current scalar.
    const std::string& scalar() const { return m_scalar; }
    // After a MappingStart or SequenceStart: consumes the whole collection. After a scalar:
    // nothing to do.
    void skipValue();

    // Reads the next event and requires it to be of the given kind.
    void expect(Kind k, const char* what);
    // Reads a scalar value (the next event must be one).
    std::string readScalar(const char* what);
    // Reads a language mapping ({en: ..., de: ...}) and returns the English text; a plain
    // scalar is taken as is.
    std::string readEnglish(const char* what);

    [[noreturn]] void fail(const std::string& message) const;
    size_t line() const { return m_line; }

private:
    std::string m_path;
    FILE* m_file = nullptr;
    yaml_parser_t m_parser{};
    bool m_parserReady = false;
    Kind m_kind = Kind::Other;
    std::string m_scalar;
    size_t m_line = 0;
};

// Integer conversions that refuse text that is not a number.
long long ToInt64(const YamlReader& r, const std::string& text, const char* what);
double ToDouble(const YamlReader& r, const std::string& text, const char* what);

} // namespace sdeconv
