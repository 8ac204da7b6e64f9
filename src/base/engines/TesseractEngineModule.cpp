// The module korvanel_engine_tesseract: Tesseract's engine behind the
// abstract classes of TesseractEngine.h.
#include "base/engines/TesseractEngine.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

namespace korvanel {
namespace {

// Owns the iterator but not the recognition data it walks, which stays inside the TessBaseAPI. It
// must therefore be deleted before its Instance is cleared, given another image or deleted.
class Results final : public TesseractResults {
public:
    explicit Results(tesseract::ResultIterator* it) : m_it(it) {}

    void Begin() override { m_it->Begin(); }
    bool Empty(tesseract::PageIteratorLevel level) const override { return m_it->Empty(level); }
    bool BoundingBox(tesseract::PageIteratorLevel level, int* left, int* top, int* right, int* bottom) const override
    {
        return m_it->BoundingBox(level, left, top, right, bottom);
    }
    // Passes Tesseract's buffer on unchanged, so the caller releases it with delete[], not free.
    char* GetUTF8Text(tesseract::PageIteratorLevel level) const override { return m_it->GetUTF8Text(level); }
    float Confidence(tesseract::PageIteratorLevel level) const override { return m_it->Confidence(level); }
    bool IsAtBeginningOf(tesseract::PageIteratorLevel level) const override { return m_it->IsAtBeginningOf(level); }
    bool IsAtFinalElement(tesseract::PageIteratorLevel level, tesseract::PageIteratorLevel element) const override
    {
        return m_it->IsAtFinalElement(level, element);
    }
    bool Next(tesseract::PageIteratorLevel level) override { return m_it->Next(level); }

private:
    std::unique_ptr<tesseract::ResultIterator> m_it;
};

class Instance final : public TesseractInstance {
public:
    // Init leaves the object in a state where End() is still safe.
    ~Instance() override { m_api.End(); }

    int Init(const char* language, tesseract::OcrEngineMode mode, const std::vector<std::string>& names,
             const std::vector<std::string>& values) override
    {
        // With no names, the values are ignored. The null data path leaves Tesseract to look for
        // its language data in its usual place.
        if (names.empty())
            return m_api.Init(nullptr, language, mode);
        // The lists are paired by index, so they need equal lengths: names {"load_system_dawg"}
        // with values {"0"} sets that one variable to 0. The copies live until Init returns. No
        // config files are given, and the final false lets debug variables be set too.
        std::vector<std::string> ownNames = names;
        std::vector<std::string> ownValues = values;
        return m_api.Init(nullptr, language, mode, nullptr, 0, &ownNames, &ownValues, false);
    }
    bool SetVariable(const char* name, const char* value) override { return m_api.SetVariable(name, value); }
    void SetPageSegMode(tesseract::PageSegMode mode) override { m_api.SetPageSegMode(mode); }
    void GetAvailableLanguagesAsVector(std::vector<std::string>* languages) const override
    {
        m_api.GetAvailableLanguagesAsVector(languages);
    }
    void SetImage(const unsigned char* data, int width, int height, int bytesPerPixel, int bytesPerLine) override
    {
        m_api.SetImage(data, width, height, bytesPerPixel, bytesPerLine);
    }
    // Call this after SetImage, since the resolution is kept with the image that is set.
    void SetSourceResolution(int ppi) override { m_api.SetSourceResolution(ppi); }
    // The null monitor means no progress reports, cancelling or deadline: the call blocks until
    // recognition ends.
    int Recognize() override { return m_api.Recognize(nullptr); }
    void Clear() override { m_api.Clear(); }
    TesseractResults* GetIterator() override
    {
        tesseract::ResultIterator* it = m_api.GetIterator();
        // The wrapper takes over the iterator; null is passed on, so m_it is never null in a
        // Results.
        return it ? new Results(it) : nullptr;
    }

private:
    tesseract::TessBaseAPI m_api;
};

// The caller owns the new object, and deleting it through the virtual destructor runs End().
TesseractInstance* create()
{
    return new Instance;
}

} // namespace
} // namespace korvanel

KORVANEL_ENGINE_ENTRY(korvanel::TesseractEngine, &korvanel::create)
