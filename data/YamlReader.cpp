#include "YamlReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sdeconv {

YamlReader::YamlReader(const std::string& path)
    : m_path(path)
{
    // Binary mode lets the seek to one byte before the end read exactly the last byte of the file.
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file)
        throw YamlError("Cannot open " + path + ": " + std::strerror(errno));
    // The export ends every file with a line break; a file cut off in the middle of a line
    // may still parse, so this is the one sign of it.
    if (std::fseek(m_file, -1, SEEK_END) != 0 || std::fgetc(m_file) != '\n' || std::fseek(m_file, 0, SEEK_SET) != 0) {
        // A constructor that throws never runs the destructor, so the file is closed here by hand;
        // the parser-initialisation failure below does the same.
        std::fclose(m_file);
        m_file = nullptr;
        throw YamlError(path + " is empty or cut off (it does not end with a line break)");
    }
    if (!yaml_parser_initialize(&m_parser)) {
        std::fclose(m_file);
        throw YamlError("Cannot initialise the YAML parser for " + path);
    }
    // Set only after initialisation succeeds, so the destructor deletes the parser only when it
    // exists.
    m_parserReady = true;
    // The stream was rewound to offset 0 above, so the parser starts at the first byte.
    yaml_parser_set_input_file(&m_parser, m_file);
}

YamlReader::~YamlReader()
{
    if (m_parserReady)
        yaml_parser_delete(&m_parser);
    if (m_file)
        std::fclose(m_file);
}

void YamlReader::fail(const std::string& message) const
{
    // For example "data.yaml:12: unexpected end of file"; the line is 0 until the first event has
    // been read.
    throw YamlError(m_path + ":" + std::to_string(m_line) + ": " + message);
}

YamlReader::Kind YamlReader::next()
{
    // Stream-start and document markers fall to the default case and loop again, so callers only
    // see node-level events; each event is freed before looping or returning.
    for (;;) {
        yaml_event_t ev;
        if (!yaml_parser_parse(&m_parser, &ev)) {
            // libyaml marks are 0-based; adding 1 gives line numbers as editors show them.
            m_line = m_parser.problem_mark.line + 1;
            fail(std::string("YAML syntax error: ") + (m_parser.problem ? m_parser.problem : "unknown problem"));
        }
        m_line = ev.start_mark.line + 1;
        Kind k = Kind::Other;
        bool done = true;
        switch (ev.type) {
        case YAML_STREAM_END_EVENT: k = Kind::StreamEnd; break;
        case YAML_MAPPING_START_EVENT: k = Kind::MappingStart; break;
        case YAML_MAPPING_END_EVENT: k = Kind::MappingEnd; break;
        case YAML_SEQUENCE_START_EVENT: k = Kind::SequenceStart; break;
        case YAML_SEQUENCE_END_EVENT: k = Kind::SequenceEnd; break;
        case YAML_SCALAR_EVENT:
            k = Kind::Scalar;
            // The text is copied using its length, so it stays valid after the event is freed
            // below.
            m_scalar.assign(reinterpret_cast<const char*>(ev.data.scalar.value), ev.data.scalar.length);
            break;
        case YAML_ALIAS_EVENT:
            // fail throws, so the event must be freed first.
            yaml_event_delete(&ev);
            fail("YAML aliases are not expected in this file");
        default:
            done = false; // stream start, document markers
        }
        yaml_event_delete(&ev);
        if (done) {
            // The kind is remembered so that skipValue and readEnglish can check what was just
            // read.
            m_kind = k;
            return k;
        }
    }
}

void YamlReader::skipValue()
{
    // A scalar is already a whole value, so there is nothing more to consume.
    if (m_kind != Kind::MappingStart && m_kind != Kind::SequenceStart)
        return;
    // depth counts open collections; for {a: [1, 2]} it goes 1, 2 at the list, 1 at its end, and 0
    // at the mapping end, which stops the loop.
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case Kind::MappingStart:
        case Kind::SequenceStart: ++depth; break;
        case Kind::MappingEnd:
        case Kind::SequenceEnd: --depth; break;
        // Stops with an error instead of asking the parser for events past the end.
        case Kind::StreamEnd: fail("unexpected end of file");
        default: break;
        }
    }
}

// Gives the wording of expect's error message.
static const char* KindName(YamlReader::Kind k)
{
    switch (k) {
    case YamlReader::Kind::StreamEnd: return "end of file";
    case YamlReader::Kind::MappingStart: return "a mapping";
    case YamlReader::Kind::MappingEnd: return "the end of a mapping";
    case YamlReader::Kind::SequenceStart: return "a list";
    case YamlReader::Kind::SequenceEnd: return "the end of a list";
    case YamlReader::Kind::Scalar: return "a value";
    default: return "something else";
    }
}

void YamlReader::expect(Kind k, const char* what)
{
    const Kind got = next();
    // For example "expected a value for name, found a mapping".
    if (got != k)
        fail(std::string("expected ") + KindName(k) + " for " + what + ", found " + KindName(got));
}

std::string YamlReader::readScalar(const char* what)
{
    expect(Kind::Scalar, what);
    // Returned by value because the next call to next() overwrites m_scalar.
    return m_scalar;
}

std::string YamlReader::readEnglish(const char* what)
{
    // Accepts both "name: Foo" and "name: {en: Foo, de: Bar}".
    const Kind k = next();
    if (k == Kind::Scalar)
        return m_scalar;
    if (k != Kind::MappingStart)
        fail(std::string("expected a text or a language mapping for ") + what);
    std::string english;
    // Each pass reads a language key and then its value; values that are not scalars are skipped
    // whole, and a mapping without "en" yields an empty string.
    while (next() != Kind::MappingEnd) {
        if (m_kind != Kind::Scalar)
            fail(std::string("expected a language code in ") + what);
        const bool isEnglish = m_scalar == "en";
        if (next() == Kind::Scalar) {
            if (isEnglish)
                english = m_scalar;
        } else {
            skipValue();
        }
    }
    return english;
}

long long ToInt64(const YamlReader& r, const std::string& text, const char* what)
{
    // errno is reset because strtoll only sets it on failure.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0') {
        // Some ids are written as floating-point numbers ("12.0").
        const double d = ToDouble(r, text, what);
        if (d != static_cast<double>(static_cast<long long>(d)))
            r.fail(std::string("expected a whole number for ") + what + ", found '" + text + "'");
        return static_cast<long long>(d);
    }
    return v;
}

double ToDouble(const YamlReader& r, const std::string& text, const char* what)
{
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // ERANGE rejects values such as "1e400".
    if (text.empty() || errno == ERANGE || *end != '\0')
        r.fail(std::string("expected a number for ") + what + ", found '" + text + "'");
    return v;
}

} // namespace sdeconv
