/*
 * Rethrows the captured exception to learn its type: a `MediaFailure` supplies its own localized
 * description, while anything else goes through `errorText` and is then localized.
 */
#include "manga/MangaFailureText.h"

#include "core/ErrorText.h"
#include "library/LocalMediaError.h"
#include "model/KorvanelLocalization.h"

namespace korvanel {

QString mangaFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MediaFailure& media) {
        return media.localizedDescription();
    } catch (...) {
        return KorvanelLocalization::text(errorText(std::current_exception()));
    }
}

} // namespace korvanel
