/*
 * Keeps XML documents in memory as UTF-8 and moves them to and from disk. loadText decodes any
 * incoming encoding to UTF-8 and rewrites a declared encoding other than UTF-8 or ISO-8859-1 to
 * ISO-8859-1. textFormOf then decides from the declaration how toText writes the text back,
 * converting it to ISO-8859-1 unless UTF-8 is declared. The slot functions add lazy opening,
 * atomic saving and reloading on top of XmlDocument, and searchNode walks a subtree without
 * recursion.
 */
#include "logic/xml/xmlstore.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>

#include "logic/core/atomicfile.h"
#include "logic/encoding/encoding.h"

namespace zampo {

namespace {

// The first top-level declaration node, or a null node; reading an attribute from that null node
// yields a null attribute, which loadText and textFormOf rely on.
pugi::xml_node declarationOf(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_declaration) return n;
    return {};
}

}  // namespace

void XmlDocument::clear() {
    dom_.reset();
    hasContent_ = false;
}

void XmlDocument::copyFrom(const XmlDocument& other) {
    // Guards against resetting the document from itself.
    if (&other == this) return;
    dom_.reset(other.dom_);
    hasContent_ = other.hasContent_;
}

void XmlDocument::startAfresh(const std::string& rootName) {
    dom_.reset();
    pugi::xml_node decl = dom_.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    // This name makes textFormOf mark the document for ISO-8859-1 when it is saved.
    decl.append_attribute("encoding") = "ISO-8859-1";
    dom_.append_child(rootName.c_str());
    hasContent_ = true;
}

bool XmlDocument::loadText(std::string_view text, std::string* error) {
    dom_.reset();
    hasContent_ = false;
    // The wide-layout test comes first because UTF-16 or UTF-32 text of ASCII characters has only
    // 7-bit bytes and would otherwise be parsed undecoded.
    const bool ascii = !isWideXmlLayout(text) && isAsciiText(text);
    const std::string decoded = ascii ? std::string() : xmlBytesToUtf8(text);
    const std::string_view utf8 = ascii ? text : std::string_view(decoded);
    pugi::xml_parse_result r =
        dom_.load_buffer(utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!r) {
        if (error) *error = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        dom_.reset();
        return false;
    }
    if (!dom_.document_element()) {
        if (error) *error = "no root element";
        dom_.reset();
        return false;
    }
    // The text is UTF-8 now; a save writes it as ISO-8859-1 unless UTF-8 is declared,
    // so the declaration must say so (a kept "windows-1252" would misread it later).
    if (pugi::xml_attribute enc = declarationOf(dom_).attribute("encoding");
        enc && !isUtf8EncodingName(enc.value()) && !isLatin1EncodingName(enc.value()))
        enc.set_value("ISO-8859-1");
    hasContent_ = true;
    return true;
}

bool XmlDocument::loadFile(const std::string& path, std::string* error) {
    std::string data;
    if (!readWholeFile(path, data)) {
        if (error) *error = "cannot read " + path;
        // Only this path clears here; loadText resets the document itself before parsing.
        clear();
        return false;
    }
    return loadText(data, error);
}

std::string XmlDocument::toText() const {
    std::string text;
    toText(text);
    return text;
}

void XmlDocument::toText(std::string& buffer) const {
    // Straight into one string: a stream and its copies cost more than the writing
    // itself for a status of tens of thousands of elements.
    struct StringWriter : pugi::xml_writer {
        explicit StringWriter(std::string& into) : text(into) {}
        std::string& text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } out(buffer);
    const TextForm form = textFormOf(dom_);
    // Assigning the prefix keeps the buffer's capacity while dropping its old text.
    buffer = form.prefix;
    dom_.save(out, "\t", form.flags, pugi::encoding_utf8);
    // Pure ASCII reads the same in UTF-8 and ISO-8859-1, so the conversion is skipped.
    const bool ascii = std::all_of(buffer.begin(), buffer.end(), [](char c) { return (c & 0x80) == 0; });
    if (form.latin1 && !ascii) buffer = utf8ToLatin1WithReferences(buffer);
}

TextForm textFormOf(const pugi::xml_document& doc) {
    pugi::xml_node decl = declarationOf(doc);
    // No declaration, no encoding attribute or a Latin-1 name all mean ISO-8859-1; a declared
    // "UTF-8" gives latin1 false and the text is saved as UTF-8.
    const bool latin1 =
        !decl || !decl.attribute("encoding") || isLatin1EncodingName(decl.attribute("encoding").value());
    if (decl) return {pugi::format_indent, "", latin1};
    // Without a declaration the prefix supplies one, and format_no_declaration keeps pugixml from
    // writing a second.
    return {pugi::format_indent | pugi::format_no_declaration, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n",
            latin1};
}

void openDocument(DocumentSlot& slot, const std::string& path, const std::string& rootName) {
    if (!slot) slot = std::make_unique<XmlDocument>();
    if (slot->hasContent()) return;
    try {
        // Only existence is tested: a file that exists but cannot be read fails in loadFile and
        // leaves the slot without content instead of starting afresh.
        if (::access(path.c_str(), F_OK) == 0)
            slot->loadFile(path);
        else
            slot->startAfresh(rootName);
    } catch (...) {
        slot->clear();
    }
}

bool saveDocument(const DocumentSlot& slot, const std::string& path, std::string* error) {
    if (!slot || !slot->hasContent()) {
        if (error) *error = "no document content to save";
        return false;
    }
    try {
        return writeFileAtomically(path, slot->toText(), error);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

void reloadDocument(DocumentSlot& slot, const std::string& path, const std::string& rootName) {
    // Clearing first is needed because openDocument returns at once while the slot holds content.
    if (slot) slot->clear();
    openDocument(slot, path, rootName);
}

pugi::xml_node topElement(const pugi::xml_document& doc) {
    pugi::xml_node first = doc.first_child();
    if (!first) return first;
    std::string name = first.name();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A declaration node is named "xml", matched here without regard to case; any other first
    // node, a comment included, is returned as it is.
    if (name == "XML") return first.next_sibling();
    return first;
}

namespace {
bool matches(pugi::xml_node n, std::string_view name, const std::vector<std::string>& attrNames,
             const std::vector<std::string>& attrValues) {
    if (n.type() != pugi::node_element || name != n.name()) return false;
    // attrValues is indexed alongside attrNames and must be at least as long; an attribute the
    // element lacks does not rule it out.
    for (size_t k = 0; k < attrNames.size(); ++k) {
        pugi::xml_attribute a = n.attribute(attrNames[k].c_str());
        if (a && attrValues[k] != a.value()) return false;
    }
    return true;
}
}  // namespace

pugi::xml_node searchNode(pugi::xml_node start, std::string_view name, const std::vector<std::string>& attrNames,
                          const std::vector<std::string>& attrValues) {
    // Iterative pre-order walk: deep hand-edited files must not exhaust the stack.
    pugi::xml_node n = start.first_child();
    while (n) {
        if (matches(n, name, attrNames, attrValues)) return n;
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climbing back to start ends the search, so start's own siblings and ancestors are never
        // visited.
        while (n && !n.next_sibling()) {
            n = n.parent();
            if (n == start) return {};
        }
        if (n) n = n.next_sibling();
    }
    return {};
}

std::string dataFilePath(const std::string& poDataDir, const DataFile& file) {
    return poDataDir + "/" + file.fileName;
}

void openDataFile(DocumentSlot& slot, const std::string& poDataDir, const DataFile& file) {
    openDocument(slot, dataFilePath(poDataDir, file), file.rootName);
}

bool saveDataFile(const DocumentSlot& slot, const std::string& poDataDir, const DataFile& file) {
    // Any write error is dropped; only the success flag reaches the caller.
    return saveDocument(slot, dataFilePath(poDataDir, file));
}

void reloadDataFile(DocumentSlot& slot, const std::string& poDataDir, const DataFile& file) {
    reloadDocument(slot, dataFilePath(poDataDir, file), file.rootName);
}

}  // namespace zampo
