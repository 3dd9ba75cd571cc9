#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace net {
class DataTask;
}
namespace ui {
class AlertView;
class AlertViewDelegate;
class Button;
class ViewController;
}  // namespace ui
class BookModel;
class ReaderBook;
class ReaderChapterLoader;

// A shelf book's catalogue checked from the reading screen: the download button's check of the
// book read (new chapters queue an update, a folder still empty a whole download, a shrunk
// catalogue asks whether to download the book afresh), and the answer to the update prompt.
//
// The check's request is the screen's one request (ReaderChapterLoader's generation): a chapter
// request started after it ends the check, and a check ends a request in flight. Its completion is bound to
// the screen's lifetime scope. The prompts are the screen's alerts (the screen is their delegate
// and hands their buttons here). It checks the book's shelf row (ReaderBook), shows its outcome on the
// download button a scene may supply and asks its Host for the rest. Owned by the screen; main thread
// only.
class ReaderUpdateCheck {
public:
    // The folder book's own check, or the answer to the update prompt.
    enum class Kind { FolderBook = 0, UpdatePrompt = 1 };

    // What the check asks of the screen that holds it.
    class Host {
    public:
        // The delegate of the prompts (the screen's alert dispatcher).
        virtual std::shared_ptr<ui::AlertViewDelegate> alertDelegate() = 0;
        // Leaving the screen, after a book was queued for downloading afresh.
        virtual void comeBackBeforeviewController() = 0;

    protected:
        ~Host() = default;
    };

    // `screen` is the reading screen as a view controller (its scope bounds the check);
    // `downloadButton` the slot of the download button a scene may supply.
    ReaderUpdateCheck(ui::ViewController& screen,
                      const ReaderBook& book,
                      Host& host,
                      ReaderChapterLoader& loader,
                      const std::shared_ptr<ui::Button>& downloadButton);
    ReaderUpdateCheck(const ReaderUpdateCheck&) = delete;
    ReaderUpdateCheck& operator=(const ReaderUpdateCheck&) = delete;

    // The download button's action for a shelf book: the button hides and the book's catalogue is
    // checked.
    void checkFolderBook();
    // Asks the book's source for its catalogue and, by the answer, queues an update, a whole
    // download or asks whether to download the book again. A first-service catalogue is read in
    // its own form, the other sources' as the shelf reads them; an answer without chapters is an
    // unreadable one and changes nothing.
    void check(const std::shared_ptr<BookModel>& book, Kind type);
    // Whether a catalogue check waits for its answer.
    bool isChecking() const;

    // The re-download prompt, unless another prompt waits.
    void askAgainDownload();
    // "是" on the re-download prompt: the book queued for a whole download (its row reset when it
    // waits behind others) and the screen left 1.0 s later.
    void downloadAgain();
    // No new chapter: the button back and "暂无更新" where the reader or its chapter list is in front.
    void showNoUpdate();
    // The alert dispatcher's branches for the prompts. Each acts only on the alert it is given,
    // when that is the waiting prompt of its kind, and answers whether it did.
    bool handleUpdateAlert(ui::AlertView& alert, int buttonIndex);
    bool handleAgainDownloadAlert(ui::AlertView& alert, int buttonIndex);

    // The prompt waiting for an answer about the book: tag 1 the update prompt, tag 2 the
    // re-download prompt; none, or tag 0, when none waits.
    const std::shared_ptr<ui::AlertView>& prompt() const { return m_prompt; }
    void setPrompt(std::shared_ptr<ui::AlertView> prompt) { m_prompt = std::move(prompt); }

private:
    void answered(const std::shared_ptr<BookModel>& book,
                  Kind type,
                  const std::string& body,
                  const std::optional<int>& errorCode);

    ui::ViewController& m_screen;
    // The book on the reading screen.
    const ReaderBook& m_shown;
    Host& m_host;
    ReaderChapterLoader& m_loader;
    const std::shared_ptr<ui::Button>& m_downloadButton;
    std::shared_ptr<ui::AlertView> m_prompt;
    // The book and its catalogue answer waiting for the re-download prompt's answer.
    std::shared_ptr<BookModel> m_book;
    ns::Value m_bookDetail;
    // The generation of the last check's request (0 before the first).
    std::uint64_t m_checkGeneration = 0;
};
