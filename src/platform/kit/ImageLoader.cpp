/*
 * Implements the shared image loader. The cache is a list ordered most-recent first plus a map
 * from URL to list position; an image's cost is width × height × 4 bytes, and eviction trims the
 * tail once the total passes memoryBudget. loadImage() gathers completions per URL in m_waiting
 * and sends one request for the first, and finished() stores the image and calls every waiter.
 * setImage() records in m_wanted the URL each image view last asked for, so a late answer for an
 * earlier URL is not applied.
 */
#include "platform/kit/ImageLoader.h"

#include "platform/foundation/Dispatch.h"
#include "platform/net/DataTask.h"
#include "platform/ui/ImageView.h"

namespace kit {

ImageLoader& ImageLoader::shared() {
    // Never freed; with the constructor private, this is the only instance, which lets the request
    // closures capture this.
    static auto& loader = *new ImageLoader;
    return loader;
}

gfx::ImagePtr ImageLoader::cachedImage(const std::string& url) {
    auto it = m_index.find(url);
    if (it == m_index.end()) {
        return nullptr;
    }
    // Most recently used first.
    m_cache.splice(m_cache.begin(), m_cache, it->second);
    return it->second->image;
}

void ImageLoader::storeImage(const gfx::ImagePtr& image, const std::string& url) {
    if (!image || url.empty()) {
        return;
    }
    // Replacing an existing URL first removes its old cost, so m_cost stays the sum over the list.
    auto it = m_index.find(url);
    if (it != m_index.end()) {
        m_cost -= it->second->cost;
        m_cache.erase(it->second);
        m_index.erase(it);
    }
    // Example: a 1000 × 1500 image costs 6,000,000 bytes, so the default 64 MiB budget holds about
    // 11 of them.
    size_t cost = static_cast<size_t>(image->pixelWidth()) * static_cast<size_t>(image->pixelHeight()) * 4;
    m_cache.push_front({url, image, cost});
    m_index[url] = m_cache.begin();
    m_cost += cost;
    // Eviction stops at one entry, so a single image larger than the budget stays cached and
    // m_cost may exceed it.
    while (m_cost > memoryBudget && m_cache.size() > 1) {
        Entry& last = m_cache.back();
        m_cost -= last.cost;
        m_index.erase(last.url);
        m_cache.pop_back();
    }
}

void ImageLoader::clearMemory() {
    m_cache.clear();
    m_index.clear();
    m_cost = 0;
}

void ImageLoader::loadImage(const std::string& url, Completion completion) {
    if (auto image = cachedImage(url)) {
        if (completion) {
            completion(image, std::nullopt, true);
        }
        return;
    }
    // Only the first caller per URL sends a request; later callers join the list. Null completions
    // are stored too, and finished() skips them.
    bool inFlight = m_waiting.count(url) > 0;
    m_waiting[url].push_back(std::move(completion));
    if (inFlight) {
        return;
    }
    ++m_requests;
    auto task =
        net::DataTask::make(url, [this, url](const std::string& data, const std::optional<net::HttpResponse>&,
                                             const std::optional<net::Error>& error) {
            // A status outside 200–299 comes as an error too.
            if (error) {
                finished(url, nullptr, error);
                return;
            }
            // Decoding can take a while for large covers: off the main thread, back for the callers.
            auto hold = std::make_shared<std::string>(data);
            ns::dispatchGlobal([this, url, hold]() {
                gfx::ImagePtr image = gfx::Image::fromData(*hold);
                ns::dispatchMain([this, url, image]() {
                    if (!image) {
                        finished(url, nullptr, net::makeError(net::ErrorCode::CannotDecodeContentData));
                    } else {
                        finished(url, image, std::nullopt);
                    }
                });
            });
        });
    task->resume();
}

void ImageLoader::finished(const std::string& url, gfx::ImagePtr image, std::optional<net::Error> error) {
    if (image) {
        storeImage(image, url);
    }
    auto it = m_waiting.find(url);
    if (it == m_waiting.end()) {
        return;
    }
    // The list is moved out and its entry erased before any call, so a completion that asks for
    // the same URL again gets the cached image or starts a new request.
    auto callers = std::move(it->second);
    m_waiting.erase(it);
    for (auto& c : callers) {
        if (c) {
            c(image, error, false);
        }
    }
}

void ImageLoader::setImage(ui::ImageView& view,
                           const std::string& url,
                           gfx::ImagePtr placeholder,
                           Completion completion) {
    // The newest request for a view overwrites the earlier one, including when the cache answers
    // it below.
    m_wanted[&view] = url;
    if (auto image = cachedImage(url)) {
        view.setImage(image);
        if (completion) {
            completion(image, std::nullopt, true);
        }
        return;
    }
    view.setImage(placeholder);
    // The weak pointer tells whether the view still exists; raw serves as the map key and is
    // dereferenced only while the view is alive.
    std::weak_ptr<ui::Responder> weak = view.weak_from_this();
    ui::ImageView* raw = &view;
    loadImage(url, [this, weak, raw, url, completion](gfx::ImagePtr image, std::optional<net::Error> error,
                                                      bool cached) {
        auto alive = weak.lock();
        auto it = m_wanted.find(raw);
        // The image is applied only if the view is alive and still wants this URL. After cancel()
        // or a newer URL the view is left alone, but the caller's completion still runs.
        bool current = alive && it != m_wanted.end() && it->second == url;
        if (current) {
            m_wanted.erase(it);
            if (image) {
                raw->setImage(image);
            }
        } else if (!alive && it != m_wanted.end() && it->second == url) {
            m_wanted.erase(it);
        }
        if (completion) {
            completion(image, error, cached);
        }
    });
}

void ImageLoader::cancel(ui::ImageView& view) {
    m_wanted.erase(&view);
}

}  // namespace kit
