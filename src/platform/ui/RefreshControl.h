#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ui {

// What a pull-to-refresh header or load-more footer shows and does.
enum class RefreshState {
    Idle,        // at rest
    Pulling,     // dragged far enough: letting go starts refreshing
    Refreshing,  // the handler runs until the owner ends refreshing
    NoMoreData,  // footer only: nothing left to load until it is reset
};

// The common part of the header and the footer: a strip with a spinner and a status text inside a
// scroll view's content, a handler, and the state machine. The handler usually holds its screen
// weakly (see `attach`), so the control never keeps a screen alive.
class RefreshControl : public View, public ScrollViewObserver {
public:
    using Handler = std::function<void()>;

    static constexpr double kHeight = 54;

    RefreshState state() const { return m_state; }
    bool isRefreshing() const { return m_state == RefreshState::Refreshing; }
    const std::string& statusText() const { return m_statusLabel->text(); }
    Label& statusLabel() { return *m_statusLabel; }
    // Replaces the status text of a state (the control's own text when none is set).
    void setTitle(const std::string& text, RefreshState state);

    // Shows the refreshing state and runs the handler (at once, on the caller's turn); nothing
    // while already refreshing.
    void beginRefreshing();
    // Back to rest; the scroll view gives back the strip's room.
    void endRefreshing();

    void layoutSubviews() override;

protected:
    RefreshControl(Handler handler, bool header);
    // A handler calling `method` on `owner` while the owner lives.
    template <class T>
    static Handler weakCall(const std::shared_ptr<T>& owner, void (T::*method)()) {
        std::weak_ptr<T> weak = owner;
        return [weak, method] {
            if (auto self = weak.lock()) {
                ((*self).*method)();
            }
        };
    }

    // The texts of each state.
    virtual std::string textFor(RefreshState state) const = 0;
    void setState(RefreshState state);
    ScrollView* scrollView() const;
    // Puts the strip above the content (header) or below it (footer).
    void place();
    // Adds or gives back the room the strip takes while it refreshes.
    void reserveRoom(bool reserve);

    template <class Control>
    static std::shared_ptr<Control> install(ScrollView& scrollView, std::shared_ptr<Control> control) {
        scrollView.addSubview(control);
        scrollView.addObserver(control);
        control->place();
        return control;
    }

private:
    Handler m_handler;
    bool m_header;
    bool m_roomReserved = false;
    RefreshState m_state = RefreshState::Idle;
    std::map<RefreshState, std::string> m_titles;
    LabelPtr m_statusLabel;
    std::shared_ptr<ActivityIndicatorView> m_spinner;
};

// Pull-to-refresh: dragging the content down past the strip and letting go runs the handler.
class RefreshHeader : public RefreshControl {
public:
    static constexpr const char* kIdleText = "下拉可以刷新";
    static constexpr const char* kPullingText = "松开立即刷新";
    static constexpr const char* kRefreshingText = "正在刷新数据中...";

    // Adds a header to the scroll view; the scroll view keeps it.
    static std::shared_ptr<RefreshHeader> attach(ScrollView& scrollView, Handler handler);
    // The same with a handler calling `method` on `owner` while the owner lives.
    template <class T>
    static std::shared_ptr<RefreshHeader> attach(ScrollView& scrollView,
                                                 const std::shared_ptr<T>& owner,
                                                 void (T::*method)()) {
        return attach(scrollView, weakCall(owner, method));
    }

    void observedScrollViewDidScroll(ScrollView& scrollView) override;
    void observedScrollViewDidEndDragging(ScrollView& scrollView) override;

protected:
    explicit RefreshHeader(Handler handler) : RefreshControl(std::move(handler), true) {}
    std::string textFor(RefreshState state) const override;

private:
    // How far the content is pulled down past its top.
    double pulled(const ScrollView& scrollView) const;
};

// Load-more: dragging the content up past its end and letting go runs the handler. After
// `endRefreshingWithNoMoreData` it stays quiet until `resetNoMoreData`.
class RefreshFooter : public RefreshControl {
public:
    static constexpr const char* kIdleText = "上拉加载更多";
    static constexpr const char* kPullingText = "松开立即加载更多";
    static constexpr const char* kRefreshingText = "正在加载更多的数据...";
    static constexpr const char* kNoMoreDataText = "已经全部加载完毕";

    static std::shared_ptr<RefreshFooter> attach(ScrollView& scrollView, Handler handler);
    template <class T>
    static std::shared_ptr<RefreshFooter> attach(ScrollView& scrollView,
                                                 const std::shared_ptr<T>& owner,
                                                 void (T::*method)()) {
        return attach(scrollView, weakCall(owner, method));
    }

    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

    void observedScrollViewDidScroll(ScrollView& scrollView) override;
    void observedScrollViewDidEndDragging(ScrollView& scrollView) override;
    void observedScrollViewContentSizeDidChange(ScrollView& scrollView) override;

protected:
    explicit RefreshFooter(Handler handler) : RefreshControl(std::move(handler), false) {}
    std::string textFor(RefreshState state) const override;

private:
    // How far the content is pushed up past its end.
    double pushed(const ScrollView& scrollView) const;
};

}  // namespace ui
