#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Undoes the content codings of an answer (gzip, deflate) as its body arrives, and knows whether
// each compressed stream reached its end. An answer cut inside its stream decodes to a plausible
// beginning of the text; only the missing end of the stream tells it from a whole one.
class ContentDecoder {
public:
    // For the value of a Content-Encoding field: the codings in the order they were applied.
    // "identity" and an empty value decode nothing.
    explicit ContentDecoder(std::string_view codings);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // True when the body passes through unchanged.
    bool passesThrough() const { return m_stages.empty() && m_supported; }
    // Appends what the next piece of the body decodes to. False when the bytes are not of the
    // coding, or a coding is not one this client knows.
    bool decode(std::string_view piece, std::string& out);
    // True when the body so far is a whole one: every stream that began has ended. A body without
    // a byte is whole (an empty answer that names a coding).
    bool complete() const;

private:
    struct Stage;
    std::vector<std::unique_ptr<Stage>> m_stages;
    bool m_supported = true;
};

}  // namespace net
