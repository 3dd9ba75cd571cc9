#pragma once

// A recording stand-in registered under the reading screen's scene: the detail and catalogue tests
// see what the reading screen would be handed without opening it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MainStoryboard.h"
#include "detail/ReaderOpening.h"
#include "platform/kit/Toast.h"
#include "platform/ui/ViewController.h"

// Stands in for the reading screen: it keeps what it was handed.
class RecordingReader : public ui::ViewController, public ReaderOpeningTarget {
public:
    void takeReaderOpening(const ReaderOpening& opening) override { received = opening; }
    ReaderOpening received;
};

// Registers the recording reader under the reading screen's scene for the life of a test and puts
// back whatever was registered before.
class RecordingReaderScene {
public:
    RecordingReaderScene() : m_saved(mainStoryboard().factory(kScene)) {
        mainStoryboard().registerScene(kScene, [this] {
            auto reader = std::make_shared<RecordingReader>();
            m_made.push_back(reader);
            return reader;
        });
    }
    ~RecordingReaderScene() {
        if (m_saved) {
            mainStoryboard().registerScene(kScene, m_saved);
        } else {
            mainStoryboard().unregisterScene(kScene);
        }
    }
    std::shared_ptr<RecordingReader> last() const { return m_made.empty() ? nullptr : m_made.back().lock(); }
    std::size_t count() const { return m_made.size(); }

private:
    static constexpr const char* kScene = "lookChapterViewController";
    ui::Storyboard::Factory m_saved;
    std::vector<std::weak_ptr<RecordingReader>> m_made;
};

// What every opening of a first-service book carries: its chapter dictionaries `list`, entry
// `chapter` of them as the chapter, no entries, the content type and the source 1, the web path.
inline void expectFirstServiceOpening(const ReaderOpening& got,
                                      const ns::Value& list,
                                      std::int64_t chapter,
                                      const std::string& webPath) {
    EXPECT_EQ(got.currentChapter, chapter);
    EXPECT_EQ(got.chapterDict, list.elementAt(static_cast<std::size_t>(chapter)));
    EXPECT_EQ(got.chapterDicts, list);
    EXPECT_TRUE(got.bookDetailSubDict.empty());
    EXPECT_EQ(got.contentType, 1);
    ASSERT_TRUE(got.onLineBookModel);
    EXPECT_EQ(got.onLineBookModel->bookSource, 1);
    EXPECT_EQ(got.onLineBookModel->bookDownloadWebPath, webPath);
}

// A fixture whose tests find the recording reader registered and the toast history empty.
template <class Fixture>
class WithRecordingReader : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        kit::Toast::reset();
        m_reader = std::make_unique<RecordingReaderScene>();
    }
    void TearDown() override {
        m_reader.reset();
        kit::Toast::reset();
        Fixture::TearDown();
    }
    RecordingReaderScene& reader() { return *m_reader; }
    // The application's own reading screen for the rest of the test.
    void useRealReader() { m_reader.reset(); }

private:
    std::unique_ptr<RecordingReaderScene> m_reader;
};
