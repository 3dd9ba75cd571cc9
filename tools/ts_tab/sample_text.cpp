// Prints the text the reader shows of every chapter of the stand-in's sample library (default
// seed): each chapter's title and its paragraphs, one to a line, without the sites' watermark lines
// that the reader's cleaner removes. measure.sh converts it.
#include <iostream>

#include "SampleLibrary.h"

int main() {
    const services::SampleLibrary library;
    for (const services::SampleBook& book : library.books()) {
        for (int chapter = 1; chapter <= library.chapterCount(book); ++chapter) {
            std::cout << library.chapterTitle(book, chapter) << '\n';
            for (const services::Paragraph& paragraph : library.chapterParagraphs(book, chapter)) {
                if (!paragraph.advertising) {
                    std::cout << paragraph.text << '\n';
                }
            }
        }
    }
    return std::cout ? 0 : 1;
}
