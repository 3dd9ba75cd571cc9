#include "platform/text/AttributedString.h"

#include <algorithm>

#include "platform/foundation/Strings.h"

namespace text {

Attributes Attributes::merged(const Attributes& other) const {
    Attributes a = *this;
    if (other.font)
        a.font = other.font;
    if (other.paragraphStyle)
        a.paragraphStyle = other.paragraphStyle;
    if (other.foregroundColor)
        a.foregroundColor = other.foregroundColor;
    return a;
}

AttributedString::AttributedString(std::string_view utf8, const Attributes& attributes)
    : text_(ns::toUtf16(utf8)), runs_{Run{0, attributes}} {}

AttributedString::AttributedString(std::u16string utf16, const Attributes& attributes)
    : text_(std::move(utf16)), runs_{Run{0, attributes}} {}

std::string AttributedString::string() const {
    return ns::fromUtf16(text_);
}

const Attributes& AttributedString::attributesAt(size_t index, ns::Range* effectiveRange) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](size_t i, const Run& r) { return i < r.start; });
    size_t k = static_cast<size_t>(it - runs_.begin()) - 1;
    if (effectiveRange) {
        size_t end = k + 1 < runs_.size() ? runs_[k + 1].start : text_.size();
        *effectiveRange = {runs_[k].start, end - runs_[k].start};
    }
    return runs_[k].attributes;
}

size_t AttributedString::splitAt(size_t index) {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](size_t i, const Run& r) { return i < r.start; });
    size_t k = static_cast<size_t>(it - runs_.begin()) - 1;
    if (runs_[k].start == index)
        return k;
    runs_.insert(runs_.begin() + static_cast<ptrdiff_t>(k) + 1, Run{index, runs_[k].attributes});
    return k + 1;
}

void AttributedString::coalesce() {
    std::vector<Run> out;
    for (auto& r : runs_) {
        if (!out.empty() && (out.back().attributes == r.attributes || out.back().start == r.start)) {
            if (out.back().start == r.start)
                out.back().attributes = r.attributes;
            continue;
        }
        if (r.start >= text_.size() && !out.empty())
            continue;
        out.push_back(r);
    }
    if (out.empty())
        out.push_back(Run{});
    out.front().start = 0;
    runs_ = std::move(out);
}

void AttributedString::editAttributes(ns::Range range, const std::function<void(Attributes&)>& edit) {
    size_t begin = std::min(range.location, text_.size());
    size_t end = std::min(range.location + std::min(range.length, text_.size()), text_.size());
    if (begin >= end && !(text_.empty() && begin == 0))
        return;
    size_t first = splitAt(begin);
    size_t last = end < text_.size() ? splitAt(end) : runs_.size();
    for (size_t k = first; k < last; ++k)
        edit(runs_[k].attributes);
    coalesce();
}

void AttributedString::setAttributes(const Attributes& attributes, ns::Range range) {
    editAttributes(range, [&](Attributes& a) { a = attributes; });
}

void AttributedString::addAttributes(const Attributes& attributes, ns::Range range) {
    editAttributes(range, [&](Attributes& a) { a = a.merged(attributes); });
}

void AttributedString::append(const AttributedString& other) {
    size_t offset = text_.size();
    bool wasEmpty = text_.empty();
    text_ += other.text_;
    if (wasEmpty) {
        runs_ = other.runs_;
        return;
    }
    for (const auto& r : other.runs_) {
        if (r.start < other.text_.size() || other.text_.empty())
            runs_.push_back(Run{offset + r.start, r.attributes});
    }
    coalesce();
}

void AttributedString::replaceCharacters(ns::Range range, std::u16string_view replacement) {
    size_t begin = std::min(range.location, text_.size());
    size_t end = std::min(begin + std::min(range.length, text_.size()), text_.size());
    // The replacement takes the attributes of the first replaced unit (or of the unit before).
    Attributes attrs = attributesAt(begin < text_.size() || begin == 0 ? begin : begin - 1);
    size_t first = splitAt(begin);
    if (end < text_.size())
        splitAt(end);
    std::vector<Run> out(runs_.begin(), runs_.begin() + static_cast<ptrdiff_t>(first));
    out.push_back(Run{begin, attrs});
    ptrdiff_t delta = static_cast<ptrdiff_t>(replacement.size()) - static_cast<ptrdiff_t>(end - begin);
    for (const auto& r : runs_) {
        if (r.start >= end && r.start > begin)
            out.push_back(Run{static_cast<size_t>(static_cast<ptrdiff_t>(r.start) + delta), r.attributes});
    }
    text_.replace(begin, end - begin, replacement);
    runs_ = std::move(out);
    coalesce();
}

AttributedString AttributedString::substring(ns::Range range) const {
    size_t begin = std::min(range.location, text_.size());
    size_t end = std::min(begin + std::min(range.length, text_.size()), text_.size());
    AttributedString out;
    out.text_ = text_.substr(begin, end - begin);
    out.runs_.clear();
    for (size_t k = 0; k < runs_.size(); ++k) {
        size_t rs = runs_[k].start, re = k + 1 < runs_.size() ? runs_[k + 1].start : text_.size();
        if (re <= begin && !(re == begin && begin == end && rs <= begin))
            continue;
        if (rs >= end && !(out.runs_.empty()))
            break;
        out.runs_.push_back(Run{rs > begin ? rs - begin : 0, runs_[k].attributes});
    }
    out.coalesce();
    return out;
}

}  // namespace text
