#include "platform/net/ContentDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "platform/net/HeaderFields.h"

namespace net {

namespace {

std::string_view trimmedCoding(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

// One coding's inflater. zlib keeps a pointer back to its stream, so a stage never moves.
struct ContentDecoder::Stage {
    bool gzip = false;
    z_stream stream{};
    bool began = false;
    bool ended = false;
    bool failed = false;
    // "deflate" is a zlib stream by the letter of HTTP, but some servers send raw deflate data. The
    // bytes taken before the first decoded one are kept, to be read again as raw data.
    bool triedRaw = false;
    std::string beforeOutput;

    explicit Stage(bool isGzip) : gzip(isGzip) {
        // Gzip with the zlib wrapper recognised as well, as lenient as other clients are.
        inflateInit2(&stream, gzip ? 32 + MAX_WBITS : MAX_WBITS);
    }
    ~Stage() { inflateEnd(&stream); }

    bool feed(std::string_view piece, std::string& out) {
        if (failed) {
            return false;
        }
        if (ended || piece.empty()) {
            // Bytes after the end of the stream are left alone, as other clients leave them.
            return true;
        }
        began = true;
        if (!gzip && !triedRaw && stream.total_out == 0) {
            beforeOutput.append(piece);
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = static_cast<uInt>(piece.size());
        char buffer[16384];
        for (;;) {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            const int status = inflate(&stream, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - stream.avail_out);
            if (status == Z_STREAM_END) {
                ended = true;
                return true;
            }
            if (status == Z_DATA_ERROR && !gzip && !triedRaw && stream.total_out == 0) {
                return readAgainAsRaw(out);
            }
            if (status != Z_OK && status != Z_BUF_ERROR) {
                failed = true;
                return false;
            }
            if (!gzip && stream.total_out > 0) {
                std::string().swap(beforeOutput);
            }
            // More output may wait in the inflater while the buffer came back full.
            if (stream.avail_in == 0 && stream.avail_out != 0) {
                return true;
            }
            if (status == Z_BUF_ERROR && stream.avail_out != 0) {
                return true;
            }
        }
    }

    bool readAgainAsRaw(std::string& out) {
        triedRaw = true;
        if (inflateReset2(&stream, -MAX_WBITS) != Z_OK) {
            failed = true;
            return false;
        }
        const std::string again = std::move(beforeOutput);
        beforeOutput.clear();
        return feed(again, out);
    }
};

ContentDecoder::ContentDecoder(std::string_view codings) {
    // Applied in the order listed, so undone from the last.
    std::vector<std::unique_ptr<Stage>> applied;
    while (!codings.empty()) {
        const std::size_t comma = codings.find(',');
        const std::string_view coding = trimmedCoding(codings.substr(0, comma));
        codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
        if (coding.empty() || HeaderFields::sameName(coding, "identity")) {
            continue;
        }
        if (HeaderFields::sameName(coding, "gzip") || HeaderFields::sameName(coding, "x-gzip")) {
            applied.push_back(std::make_unique<Stage>(true));
        } else if (HeaderFields::sameName(coding, "deflate")) {
            applied.push_back(std::make_unique<Stage>(false));
        } else {
            m_supported = false;
        }
    }
    std::reverse(applied.begin(), applied.end());
    m_stages = std::move(applied);
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::decode(std::string_view piece, std::string& out) {
    if (!m_supported) {
        return piece.empty();
    }
    if (m_stages.empty()) {
        out.append(piece);
        return true;
    }
    // Each stage's output is the next one's input; the last one writes into `out`.
    std::string between;
    std::string_view input = piece;
    for (std::size_t i = 0; i + 1 < m_stages.size(); ++i) {
        std::string output;
        if (!m_stages[i]->feed(input, output)) {
            return false;
        }
        between.swap(output);
        input = between;
    }
    return m_stages.back()->feed(input, out);
}

bool ContentDecoder::complete() const {
    return std::all_of(m_stages.begin(), m_stages.end(),
                       [](const std::unique_ptr<Stage>& stage) { return !stage->began || stage->ended; });
}

}  // namespace net
