#include <atomic>
#include <memory>

#include "app/AppDelegate.h"
#include "core/DataController.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "shelf/ShelfCheck.h"

namespace {

using FetchHandler = std::function<void(ui::BackgroundFetchResult)>;

// The platform's fetch handler, answered once whichever of the shelf check, a later change of
// network or the update engine gets to it first; later calls do nothing. A fetch that replaces
// another before that one was answered answers it too, with its own result: the platform hears
// about every fetch it started.
class FetchAnswer {
public:
    FetchAnswer(FetchHandler completion, std::shared_ptr<FetchAnswer> earlier)
        : m_completion(std::move(completion)), m_earlier(std::move(earlier)) {}

    void answer(ui::BackgroundFetchResult result) {
        if (m_answered.exchange(true)) {
            return;
        }
        if (m_completion) {
            m_completion(result);
        }
        if (m_earlier) {
            m_earlier->answer(result);
        }
    }
    bool isAnswered() const { return m_answered; }

private:
    std::atomic<bool> m_answered = false;
    FetchHandler m_completion;
    std::shared_ptr<FetchAnswer> m_earlier;
};

// The fetch whose status-change block the monitor holds now (main thread).
std::shared_ptr<FetchAnswer>& latestFetch() {
    static auto* latest = new std::shared_ptr<FetchAnswer>;
    return *latest;
}

// The shelf controller of the storyboard scene (or the first screen of its navigation stack).
ShelfFetchResponder* shelfResponder(const std::shared_ptr<ui::ViewController>& controller) {
    if (!controller) {
        return nullptr;
    }
    if (auto* responder = dynamic_cast<ShelfFetchResponder*>(controller.get())) {
        return responder;
    }
    const auto& children = controller->childViewControllers();
    return children.empty() ? nullptr : dynamic_cast<ShelfFetchResponder*>(children.front().get());
}

// One status of the reachability monitor during a fetch.
void fetchOnStatus(ns::ReachabilityKind status, const FetchHandler& handler) {
    // No check can run without Wi-Fi; the platform hears so now, and a later change to Wi-Fi still
    // runs the check.
    if (status != ns::ReachabilityKind::WiFi) {
        handler(ui::BackgroundFetchResult::Failed);
        return;
    }
    AppDelegate* delegate = AppDelegate::shared();
    if (!delegate) {
        handler(ui::BackgroundFetchResult::Failed);
        return;
    }
    delegate->session().setBooksList(std::make_shared<std::vector<std::shared_ptr<BookModel>>>(
        DataController::getDataFromDL().value_or(DataController::BookList{})));

    // A fresh shelf controller for every check, never shown; its check keeps itself alive until the
    // answers are in.
    const std::shared_ptr<ui::ViewController> controller =
        ui::Storyboard::named("Main").instantiate("DLViewControllerNav");
    ShelfFetchResponder* shelf = shelfResponder(controller);
    if (!shelf) {
        handler(ui::BackgroundFetchResult::Failed);
        return;
    }
    delegate->setCompletionHandler(handler);
    shelf->updateVantrelForFetchWithCompletionHandler(handler);
}

}  // namespace

void AppDelegate::changeBackgroundFetchInterval() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    // Turning updates off keeps the interval set before; the fetches it brings are answered at once.
    if (!defaults.boolForKey(settings_key::kBackgroundCheckOn)) {
        return;
    }
    double interval = 43200;
    switch (defaults.integerForKey(settings_key::kFetchInterval)) {
        case 0:
            interval = ui::BackgroundFetchIntervalMinimum;
            break;
        case 1:
            interval = 10800;
            break;
        case 2:
            interval = 21600;
            break;
        default:
            break;
    }
    ui::Application::shared().setMinimumBackgroundFetchInterval(interval);
}

void AppDelegate::performFetch(ui::Application&, std::function<void(ui::BackgroundFetchResult)> completion) {
    if (!ns::UserDefaults::standard().boolForKey(settings_key::kBackgroundCheckOn)) {
        if (completion) {
            completion(ui::BackgroundFetchResult::NewData);
        }
        return;
    }
    std::shared_ptr<FetchAnswer> earlier = latestFetch();
    if (earlier && earlier->isAnswered()) {
        earlier.reset();
    }
    auto fetch = std::make_shared<FetchAnswer>(std::move(completion), std::move(earlier));
    latestFetch() = fetch;
    const FetchHandler handler = [fetch](ui::BackgroundFetchResult result) { fetch->answer(result); };

    // The block lives as long as the process, until the next fetch replaces it: every later change
    // to Wi-Fi runs a further check with this fetch's handler (which by then has been answered).
    net::ReachabilityMonitor& monitor = net::ReachabilityMonitor::shared();
    monitor.setStatusChangeBlock([handler](ns::ReachabilityKind status) { fetchOnStatus(status, handler); });
    // Started afresh, so that this block hears the current status too: a monitor that is already
    // running only reports changes.
    monitor.stopMonitoring();
    monitor.startMonitoring();
}
