#pragma once
// Tesseract's engine as the recognisers use it, from the module
// korvanel_engine_tesseract (opened on first use: see LazyModule.h). The
// module wraps tesseract::TessBaseAPI and its result iterator in the
// abstract classes below, whose functions keep Tesseract's names; their
// calls are virtual, so a user links nothing of Tesseract. A recogniser
// that gets no table fails as it does without its language data.

#include "base/LazyModule.h"

#include <tesseract/publictypes.h>

#include <string>
#include <vector>

namespace korvanel {

// A result iterator over the last recognition.
class TesseractResults {
public:
    virtual ~TesseractResults() = default;
    virtual void Begin() = 0;
    virtual bool Empty(tesseract::PageIteratorLevel level) const = 0;
    virtual bool BoundingBox(tesseract::PageIteratorLevel level, int* left, int* top, int* right, int* bottom) const = 0;
    // new[]-allocated UTF-8 text, or null.
    virtual char* GetUTF8Text(tesseract::PageIteratorLevel level) const = 0;
    virtual float Confidence(tesseract::PageIteratorLevel level) const = 0;
    virtual bool IsAtBeginningOf(tesseract::PageIteratorLevel level) const = 0;
    virtual bool IsAtFinalElement(tesseract::PageIteratorLevel level, tesseract::PageIteratorLevel element) const = 0;
    virtual bool Next(tesseract::PageIteratorLevel level) = 0;
};

// One engine; deleting it ends it.
class TesseractInstance {
public:
    virtual ~TesseractInstance() = default;
    // Tesseract's Init with its variables set only at initialisation (empty
    // lists: none); 0 on success.
    virtual int Init(const char* language, tesseract::OcrEngineMode mode, const std::vector<std::string>& names,
                     const std::vector<std::string>& values) = 0;
    virtual bool SetVariable(const char* name, const char* value) = 0;
    virtual void SetPageSegMode(tesseract::PageSegMode mode) = 0;
    virtual void GetAvailableLanguagesAsVector(std::vector<std::string>* languages) const = 0;
    virtual void SetImage(const unsigned char* data, int width, int height, int bytesPerPixel, int bytesPerLine) = 0;
    virtual void SetSourceResolution(int ppi) = 0;
    // Recognises the set image; 0 on success.
    virtual int Recognize() = 0;
    virtual void Clear() = 0;
    // The results of the last recognition, or null; the caller deletes them.
    virtual TesseractResults* GetIterator() = 0;
};

struct TesseractEngine {
    static constexpr const char* moduleName = "korvanel_engine_tesseract";
    static constexpr int version = 1;
    TesseractInstance* (*create)();
};

inline const TesseractEngine* tesseractEngine()
{
    return lazyTable<TesseractEngine>();
}

} // namespace korvanel
