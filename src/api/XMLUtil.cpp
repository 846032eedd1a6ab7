/*
 * Wraps pugixml for the program's XML pages. It parses text or raw bytes into a document and reads
 * single values out of it by XPath or from a node, answering with a default or empty text instead
 * of failing. Each text-based reader loads a fresh document per call through LoadXMLDocument, then
 * turns the matched node or attribute into text through XMLNodeText. A load counts as good only
 * when it parses and yields a root element.
 */
#include "api/XMLUtil.h"

#include <exception>
#include <sstream>

namespace {

// Default parsing: no DOCTYPE processing, no custom entities, no declaration kept.
constexpr unsigned int ParseOptions = pugi::parse_default;

// Appends, in document order, the value of every text and CDATA node below node, recursing into
// child elements; comments and other node kinds add nothing. For <a>x<b>y</b><!--c-->z</a> it
// appends "xyz".
void appendText(const pugi::xml_node& node, std::string& out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
            out += child.value();
            break;
        case pugi::node_element:
            appendText(child, out);
            break;
        default:
            break;
        }
    }
}

// An XPath match is either an attribute or a node: an attribute gives its raw value, and any other
// match gives its text content through XMLNodeText.
QString xpathNodeText(const pugi::xpath_node& found)
{
    if (found.attribute())
        return QString::fromUtf8(found.attribute().value());
    return XMLNodeText(found.node());
}

} // namespace

bool LoadXMLDocument(const QString& xml, pugi::xml_document& doc)
{
    // Empty text resets doc, so a caller never reads a document left over from an earlier load.
    if (xml.isEmpty()) {
        doc.reset();
        return false;
    }
    const QByteArray bytes = xml.toUtf8();
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), size_t(bytes.size()), ParseOptions, pugi::encoding_utf8);
    // A parse that succeeds but leaves no root element, such as text holding only a comment, still
    // counts as a failure.
    return bool(r) && doc.document_element();
}

bool LoadXMLBytes(const QByteArray& bytes, pugi::xml_document& doc, QString* fault, pugi::xml_encoding* encoding)
{
    if (bytes.isEmpty()) {
        doc.reset();
        if (fault)
            *fault = QStringLiteral("no data");
        return false;
    }
    // encoding_auto lets the parser pick the encoding from a byte-order mark or declaration,
    // whereas LoadXMLDocument always hands over UTF-8.
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), size_t(bytes.size()), ParseOptions, pugi::encoding_auto);
    if (encoding)
        *encoding = r.encoding;
    // When fault is given, it is always overwritten: with the parser message and byte offset, with
    // the missing-root case, or cleared on success.
    if (fault) {
        if (!r)
            *fault = QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(r.description())).arg(qint64(r.offset));
        else if (!doc.document_element())
            *fault = QStringLiteral("no root element");
        else
            fault->clear();
    }
    return bool(r) && doc.document_element();
}

QString XMLDocumentText(const pugi::xml_document& doc)
{
    if (!doc.document_element())
        return QString();
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

QString XMLPageText(const QByteArray& bytes, pugi::xml_encoding encoding, const pugi::xml_document& doc)
{
    if (!doc.document_element())
        return QString();
    // Bytes read in another encoding would decode wrongly as UTF-8, so the document is written out
    // again instead.
    if (encoding != pugi::encoding_utf8)
        return XMLDocumentText(doc);
    // A UTF-8 byte-order mark is not part of the text.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    return QString::fromUtf8(bytes.constData() + (bom ? 3 : 0), bytes.size() - (bom ? 3 : 0));
}

QString XMLNodeText(const pugi::xml_node& node)
{
    if (!node)
        return QString();
    if (node.type() != pugi::node_element && node.type() != pugi::node_document)
        return QString::fromUtf8(node.value());
    // The common case, an element holding one text node, without building a string.
    const pugi::xml_node first = node.first_child();
    if (!first)
        return QString();
    if ((first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata) && !first.next_sibling())
        return QString::fromUtf8(first.value());
    std::string text;
    appendText(node, text);
    return QString::fromStdString(text);
}

QString GetXMLNodeText(const QString& xpath, const QString& xml, const QString& defaultValue)
{
    // Any exception, such as one from an XPath that does not compile, gives empty text here rather
    // than defaultValue.
    try {
        pugi::xml_document doc;
        if (!LoadXMLDocument(xml, doc))
            return defaultValue;
        const pugi::xpath_node found = doc.select_node(xpath.toUtf8().constData());
        if (!found)
            return defaultValue;
        return xpathNodeText(found);
    } catch (const std::exception&) {
        return QString();
    }
}

QString GetXMLAttribute(const QString& xpath, const QString& attribute, const QString& xml)
{
    try {
        pugi::xml_document doc;
        if (!LoadXMLDocument(xml, doc))
            return QString();
        const pugi::xpath_node found = doc.select_node(xpath.toUtf8().constData());
        // A path that matches an attribute or a non-element node gives empty text, since only an
        // element carries attributes.
        if (!found || found.attribute() || found.node().type() != pugi::node_element)
            return QString();
        const pugi::xml_attribute a = found.node().attribute(attribute.toUtf8().constData());
        return a ? QString::fromUtf8(a.value()) : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

QString GetNodeAttribute(const pugi::xml_node& node, const char* attribute, const QString& defaultValue)
{
    if (!node)
        return defaultValue;
    const pugi::xml_attribute a = node.attribute(attribute);
    return a ? QString::fromUtf8(a.value()) : defaultValue;
}

QString GetNodeAttribute(const pugi::xml_node& node, const QString& attribute, const QString& defaultValue)
{
    return GetNodeAttribute(node, attribute.toUtf8().constData(), defaultValue);
}

QString GetNodeValue(const pugi::xml_node& node, const QString& xpath, const QString& defaultValue)
{
    if (!node)
        return QString();
    try {
        const pugi::xpath_node found = node.select_node(xpath.toUtf8().constData());
        if (!found)
            return defaultValue;
        return xpathNodeText(found);
    } catch (const std::exception&) {
        return defaultValue;
    }
}

// Walks in document order with an explicit depth counter: it descends to a first child, or else
// climbs through parents until one has a next sibling. Only elements are checked, at level depth +
// 1, so text inside the deepest allowed element passes. With maxDepth 2, <a><b><c/></b></a> fails
// at c, because depth is 2 there and 3 exceeds 2.
bool XMLDepthWithin(const pugi::xml_document& doc, int maxDepth)
{
    int depth = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.type() == pugi::node_element && depth + 1 > maxDepth)
            return false;
        if (node.first_child()) {
            ++depth;
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == doc)
                return true;
        }
        if (node)
            node = node.next_sibling();
    }
    return true;
}
