#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/net/Error.h"

namespace ui {
class ImageView;
}

namespace kit {

// Loads images by URL with an in-memory cache (the covers of the detail and list screens). An
// image in the cache is handed over at once, without a request; otherwise one request per URL is
// in flight however many ask, the bytes are decoded off the main thread, and every caller's
// completion runs on the main thread. The cache keeps the most recently used images up to a
// memory budget.
class ImageLoader {
public:
    using Completion =
        std::function<void(gfx::ImagePtr image, std::optional<net::Error> error, bool fromCache)>;

    static ImageLoader& shared();

    // Loads an image; the completion gets the image or the reason there is none (a failed request,
    // an answer that is not an image).
    void loadImage(const std::string& url, Completion completion);
    // Shows `placeholder` at once, then the image when it arrives, unless the view has been asked
    // for another URL meanwhile (sd_setImageWithURL:placeholderImage:).
    void setImage(ui::ImageView& view,
                  const std::string& url,
                  gfx::ImagePtr placeholder = nullptr,
                  Completion completion = {});
    // Forgets what was asked for the view.
    void cancel(ui::ImageView& view);

    gfx::ImagePtr cachedImage(const std::string& url);
    void storeImage(const gfx::ImagePtr& image, const std::string& url);
    void clearMemory();
    size_t cachedCount() const { return m_cache.size(); }
    // Bytes of pixels the cache may hold.
    size_t memoryBudget = 64u << 20;
    // Requests sent since the start (tests).
    size_t requestCount() const { return m_requests; }

private:
    ImageLoader() = default;
    void finished(const std::string& url, gfx::ImagePtr image, std::optional<net::Error> error);

    struct Entry {
        std::string url;
        gfx::ImagePtr image;
        size_t cost = 0;
    };
    std::list<Entry> m_cache;
    std::map<std::string, std::list<Entry>::iterator> m_index;
    size_t m_cost = 0;
    std::map<std::string, std::vector<Completion>> m_waiting;
    std::map<const ui::ImageView*, std::string> m_wanted;
    size_t m_requests = 0;
};

}  // namespace kit
