#pragma once
// Reading single values out of downloaded XML pages, and the one place where XML text is
// turned into a parsed document. Every reader answers with a fallback instead of failing:
// a page that is not XML, a missing node or a bad path give the documented default.
//
// Parsing never loads a DTD or external entities (pugixml only skips a DOCTYPE), so a page
// cannot make the program read files or reach other hosts.
//
// The importers walk row sets themselves:
//     pugi::xml_document doc;
//     if (!LoadXMLDocument(xml, doc)) { ...malformed page... }
//     for (const pugi::xpath_node& row : doc.select_nodes("//result/rowset/row"))
//         QString id = GetNodeAttribute(row.node(), "transactionID", QString());

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

// Parses XML text (a leading byte-order mark is ignored); false when it is not well-formed.
bool LoadXMLDocument(const QString& xml, pugi::xml_document& doc);
// Parses raw bytes as received (encoding from the byte-order mark or declaration). When the
// bytes are not well-formed, *fault (if given) receives the parser's error and its offset;
// *encoding (if given) receives the encoding the bytes were read in.
bool LoadXMLBytes(const QByteArray& bytes, pugi::xml_document& doc, QString* fault = nullptr,
                  pugi::xml_encoding* encoding = nullptr);
// The parsed document written out again as UTF-8 text (indented, with a declaration).
QString XMLDocumentText(const pugi::xml_document& doc);
// The text of a page that parsed into doc from bytes read as encoding: the bytes themselves
// when they are UTF-8 (no second pass over the document), else the document written out.
QString XMLPageText(const QByteArray& bytes, pugi::xml_encoding encoding, const pugi::xml_document& doc);
// The text content of a node: its value for an attribute or text node, the joined text of
// every descendant text node for an element.
QString XMLNodeText(const pugi::xml_node& node);

// Text of the first node matching xpath in the XML text; defaultValue when the text is not
// XML or nothing matches; empty text on any other error (a bad path).
QString GetXMLNodeText(const QString& xpath, const QString& xml, const QString& defaultValue = QString());
// Value of the named attribute of the first element matching xpath; empty text when the
// text is not XML, the element or attribute is missing, or on any error.
QString GetXMLAttribute(const QString& xpath, const QString& attribute, const QString& xml);
// Value of the node's named attribute; defaultValue for no node or a missing attribute.
QString GetNodeAttribute(const pugi::xml_node& node, const char* attribute, const QString& defaultValue);
QString GetNodeAttribute(const pugi::xml_node& node, const QString& attribute, const QString& defaultValue);
// Text of the first node matching xpath relative to the node; empty text for no node,
// defaultValue when nothing matches or on an error.
QString GetNodeValue(const pugi::xml_node& node, const QString& xpath, const QString& defaultValue);

// Whether no element of the document lies more than maxDepth levels below it (the root
// element is level 1). Walks without recursion, so any depth can be checked.
bool XMLDepthWithin(const pugi::xml_document& doc, int maxDepth);
