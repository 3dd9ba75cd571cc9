#pragma once

// What the summary cell's latest-chapter row (DetailSecondCollectionViewCell) asks of its screen.
class SouGouDetailJumpChapterDelegate {
public:
    virtual ~SouGouDetailJumpChapterDelegate() = default;
    virtual bool answersToJumpToFixedChapter() const = 0;
    virtual void jumpToFixedChapter() = 0;
};
