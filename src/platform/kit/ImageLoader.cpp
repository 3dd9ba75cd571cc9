#include "platform/kit/ImageLoader.h"

#include "platform/foundation/Dispatch.h"
#include "platform/net/DataTask.h"
#include "platform/ui/ImageView.h"

namespace kit {

ImageLoader& ImageLoader::shared() {
    static auto& loader = *new ImageLoader;
    return loader;
}

gfx::ImagePtr ImageLoader::cachedImage(const std::string& url) {
    auto it = index_.find(url);
    if (it == index_.end())
        return nullptr;
    // Most recently used first.
    cache_.splice(cache_.begin(), cache_, it->second);
    return it->second->image;
}

void ImageLoader::storeImage(const gfx::ImagePtr& image, const std::string& url) {
    if (!image || url.empty())
        return;
    auto it = index_.find(url);
    if (it != index_.end()) {
        cost_ -= it->second->cost;
        cache_.erase(it->second);
        index_.erase(it);
    }
    size_t cost = static_cast<size_t>(image->pixelWidth()) * static_cast<size_t>(image->pixelHeight()) * 4;
    cache_.push_front({url, image, cost});
    index_[url] = cache_.begin();
    cost_ += cost;
    while (cost_ > memoryBudget && cache_.size() > 1) {
        Entry& last = cache_.back();
        cost_ -= last.cost;
        index_.erase(last.url);
        cache_.pop_back();
    }
}

void ImageLoader::clearMemory() {
    cache_.clear();
    index_.clear();
    cost_ = 0;
}

void ImageLoader::loadImage(const std::string& url, Completion completion) {
    if (auto image = cachedImage(url)) {
        if (completion)
            completion(image, std::nullopt, true);
        return;
    }
    bool inFlight = waiting_.count(url) > 0;
    waiting_[url].push_back(std::move(completion));
    if (inFlight)
        return;
    ++requests_;
    auto task = net::DataTask::make(
        url, [this, url](const std::string& data, const std::optional<net::HttpResponse>& response,
                         const std::optional<net::Error>& error) {
            if (error) {
                finished(url, nullptr, error);
                return;
            }
            if (response && !response->isSuccess()) {
                finished(url, nullptr, net::makeError(net::ErrorCode::BadServerResponse));
                return;
            }
            // Decoding can take a while for large covers: off the main thread, back for the callers.
            auto hold = std::make_shared<std::string>(data);
            ns::dispatchGlobal([this, url, hold]() {
                gfx::ImagePtr image = gfx::Image::fromData(*hold);
                ns::dispatchMain([this, url, image]() {
                    if (!image)
                        finished(url, nullptr, net::makeError(net::ErrorCode::CannotDecodeContentData));
                    else
                        finished(url, image, std::nullopt);
                });
            });
        });
    task->resume();
}

void ImageLoader::finished(const std::string& url, gfx::ImagePtr image, std::optional<net::Error> error) {
    if (image)
        storeImage(image, url);
    auto it = waiting_.find(url);
    if (it == waiting_.end())
        return;
    auto callers = std::move(it->second);
    waiting_.erase(it);
    for (auto& c : callers) {
        if (c)
            c(image, error, false);
    }
}

void ImageLoader::setImage(ui::ImageView& view,
                           const std::string& url,
                           gfx::ImagePtr placeholder,
                           Completion completion) {
    wanted_[&view] = url;
    if (auto image = cachedImage(url)) {
        view.setImage(image);
        if (completion)
            completion(image, std::nullopt, true);
        return;
    }
    view.setImage(placeholder);
    std::weak_ptr<ui::Responder> weak = view.weak_from_this();
    ui::ImageView* raw = &view;
    loadImage(url, [this, weak, raw, url, completion](gfx::ImagePtr image, std::optional<net::Error> error,
                                                      bool cached) {
        auto alive = weak.lock();
        auto it = wanted_.find(raw);
        bool current = alive && it != wanted_.end() && it->second == url;
        if (current) {
            wanted_.erase(it);
            if (image)
                raw->setImage(image);
        } else if (!alive && it != wanted_.end() && it->second == url) {
            wanted_.erase(it);
        }
        if (completion)
            completion(image, error, cached);
    });
}

void ImageLoader::cancel(ui::ImageView& view) {
    wanted_.erase(&view);
}

}  // namespace kit
