#pragma once
// A document's text written a slice of the root's children at a time, for a
// document too large to write within one event. The bytes are those of
// XmlDocument::toText, as long as the document does not change until the text is done.
#include <cstddef>
#include <string>

#include <pugixml.hpp>

#include "logic/xml/xmlstore.h"

namespace zampo {

class TextSlices {
public:
    // Starts on doc's text in buffer, whose memory it reuses. False, with nothing
    // started, when the root has no children or holds anything but elements: such a
    // document is small or hand-made, and toText writes it whole.
    bool start(const XmlDocument& doc, std::string buffer = {});
    // Writes up to count more of the root's children; true once the text is complete.
    bool writeNext(std::size_t count);
    bool active() const { return active_; }
    // The complete text; nothing is active afterwards.
    std::string take();
    void cancel();

private:
    // Turns what was appended from `from` on into ISO-8859-1 where the form asks it.
    void convertFrom(std::size_t from);

    std::string text_;
    std::string tail_;  // the text after the children: the root's end tag and what follows it
    pugi::xml_node next_;
    std::size_t left_ = 0;  // children still to write
    bool sized_ = false;    // room for all of them was made
    bool latin1_ = false;
    bool active_ = false;
};

}  // namespace zampo
