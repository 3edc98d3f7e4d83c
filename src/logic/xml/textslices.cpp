/*
 * Produces a document's on-disk text in pieces: start writes everything before the root's children
 * and keeps everything after them, then each writeNext prints the next children and, after the
 * last one, appends that kept tail. The head and tail come from saving a copy of the document
 * whose root holds one marker element instead of its children, cut at the marker's line. Each
 * appended piece is turned into ISO-8859-1 on its own when the form asks it, which works because
 * every piece starts and ends at a node boundary. next_, left_ and active_ carry the position from
 * one call to the next.
 */
#include "logic/xml/textslices.h"

#include <algorithm>
#include <string_view>

#include "logic/encoding/encoding.h"

namespace zampo {

namespace {

constexpr const char* kMarker = "zampo-text-slice";

struct AppendWriter : pugi::xml_writer {
    explicit AppendWriter(std::string& into) : text(into) {}
    std::string& text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

// Cancelling first means a failed start leaves nothing active and no text from an earlier run.
bool TextSlices::start(const XmlDocument& doc, std::string buffer) {
    cancel();
    const pugi::xml_node root = doc.root();
    if (!doc.hasContent() || !root || !root.first_child()) return false;
    std::size_t children = 0;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling(), ++children)
        if (n.type() != pugi::node_element) return false;
    // The text around the children: the document written with one marker in their place.
    pugi::xml_document frame;
    for (pugi::xml_node n = doc.dom().first_child(); n; n = n.next_sibling()) {
        if (n != root) {
            frame.append_copy(n);
            continue;
        }
        pugi::xml_node copy = frame.append_child(root.name());
        for (const pugi::xml_attribute& a : root.attributes()) copy.append_copy(a);
        copy.append_child(kMarker);
    }
    const TextForm form = textFormOf(doc.dom());
    std::string whole = form.prefix;
    AppendWriter out(whole);
    frame.save(out, "\t", form.flags, pugi::encoding_utf8);
    const std::size_t at = whole.find(std::string("<") + kMarker);
    if (at == std::string::npos) return false;
    // With no newline before the marker, rfind gives npos and the +1 wraps to 0, so the head
    // starts at the text's first byte.
    const std::size_t lineStart = whole.rfind('\n', at) + 1;
    const std::size_t lineEnd = whole.find('\n', at) + 1;
    latin1_ = form.latin1;
    // Moving buffer in before assigning keeps the buffer's capacity for the head.
    text_ = std::move(buffer);
    text_.assign(whole, 0, lineStart);
    convertFrom(0);
    tail_.assign(whole, lineEnd);
    next_ = root.first_child();
    left_ = children;
    sized_ = false;
    active_ = true;
    return true;
}

bool TextSlices::writeNext(std::size_t count) {
    if (!active_) return true;
    const std::size_t from = text_.size();
    AppendWriter out(text_);
    const std::size_t slice = std::min(count, left_);
    for (std::size_t k = 0; k < slice && next_; ++k, next_ = next_.next_sibling())
        next_.print(out, "\t", pugi::format_indent, pugi::encoding_utf8, 1);
    left_ -= slice;
    if (!next_) text_ += tail_;
    convertFrom(from);
    if (!sized_ && next_ && slice > 0) {
        // Room for the rest at the first slice's rate: a text that doubled as it grew
        // would copy itself and touch fresh memory all in one slice.
        sized_ = true;
        // Example: 100 children that took 20000 bytes give 201 per child; with 900 left, room is
        // made for 1012 of them, an eighth more than counted.
        const std::size_t perChild = (text_.size() - from) / slice + 1;
        text_.reserve(text_.size() + (left_ + left_ / 8) * perChild + tail_.size());
    }
    return !next_;
}

void TextSlices::convertFrom(std::size_t from) {
    if (!latin1_) return;
    const std::string_view piece = std::string_view(text_).substr(from);
    if (std::all_of(piece.begin(), piece.end(), [](char c) { return (c & 0x80) == 0; })) return;
    std::string converted = utf8ToLatin1WithReferences(piece);
    text_.resize(from);
    text_ += converted;
}

std::string TextSlices::take() {
    active_ = false;
    next_ = {};
    tail_.clear();
    return std::move(text_);
}

void TextSlices::cancel() {
    active_ = false;
    next_ = {};
    text_.clear();
    tail_.clear();
}

}  // namespace zampo
