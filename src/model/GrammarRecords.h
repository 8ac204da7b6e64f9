#pragma once
// Records of the service's grammar reference (points, their detail with
// example sentences, the check of a practice answer) and of its phrase
// translation.

#include "model/JSONCodec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>

namespace korvanel {

// One grammar point as a search result.
struct GrammarPoint {
    QString slug;
    std::optional<QString> level;
    QString title;
    std::optional<QString> meaningRu;

    // The point's identity: its slug.
    QString id() const { return slug; }

    static constexpr auto jsonFields = std::tuple{
        json::required("slug", &GrammarPoint::slug),
        json::optional("level", &GrammarPoint::level),
        json::required("title", &GrammarPoint::title),
        json::optional("meaningRu", &GrammarPoint::meaningRu),
    };
};

// The answer of the grammar lookup.
struct GrammarLookupResponse {
    std::optional<qint64> total;
    QList<GrammarPoint> points; // in the service's order

    static constexpr auto jsonFields = std::tuple{
        json::optional("total", &GrammarLookupResponse::total),
        json::required("points", &GrammarLookupResponse::points),
    };
};

// The description of one grammar point.
struct GrammarDetail {
    QString slug;
    QString title;
    std::optional<QString> explanationMd; // Markdown
    std::optional<QStringList> structure; // one line per element

    static constexpr auto jsonFields = std::tuple{
        json::required("slug", &GrammarDetail::slug),
        json::required("title", &GrammarDetail::title),
        json::optional("explanationMd", &GrammarDetail::explanationMd),
        json::optional("structure", &GrammarDetail::structure),
    };
};

// One example sentence of a point; its grammar part is marked "<g>…</g>".
struct GrammarExample {
    QString jp;
    std::optional<QString> ru;
    std::optional<QString> answer;

    // `jp`, "-", then `answer` (empty when absent): examples with the same
    // sentence and answer share it.
    QString id() const;

    // The practice exercise made from this sentence: `jp` with every marked
    // part ("<g>.*?</g>", not across a line break) made "＿＿＿". Absent when
    // `answer` is absent or empty or nothing is marked.
    std::optional<QString> exercise() const;

    static constexpr auto jsonFields = std::tuple{
        json::required("jp", &GrammarExample::jp),
        json::optional("ru", &GrammarExample::ru),
        json::optional("answer", &GrammarExample::answer),
    };
};

// The answer for one grammar point's detail.
struct GrammarDetailResponse {
    GrammarDetail point;
    QList<GrammarExample> examples; // in the service's order

    static constexpr auto jsonFields = std::tuple{
        json::required("point", &GrammarDetailResponse::point),
        json::required("examples", &GrammarDetailResponse::examples),
    };
};

// The body of a practice answer check.
struct GrammarCheckRequest {
    QString input;  // what the learner typed
    QString answer; // the exercise's expected answer
    std::optional<QStringList> alternatives;
    std::optional<QString> pointSlug;

    static constexpr auto jsonFields = std::tuple{
        json::required("input", &GrammarCheckRequest::input),
        json::required("answer", &GrammarCheckRequest::answer),
        json::optional("alternatives", &GrammarCheckRequest::alternatives),
        json::optional("pointSlug", &GrammarCheckRequest::pointSlug),
    };
};

// The service's verdict on one practice answer.
struct GrammarCheckResponse {
    bool ok = false; // whether the check was carried out
    std::optional<bool> correct;
    std::optional<QString> normalized;
    std::optional<QString> message;

    // "Верно" when `correct` is true, else "Попробуйте ещё раз", in the
    // interface language.
    QString verdictText() const;

    static constexpr auto jsonFields = std::tuple{
        json::required("ok", &GrammarCheckResponse::ok),
        json::optional("correct", &GrammarCheckResponse::correct),
        json::optional("normalized", &GrammarCheckResponse::normalized),
        json::optional("message", &GrammarCheckResponse::message),
    };
};

// The answer of a phrase translation.
struct TranslateResponse {
    bool ok = false; // whether a translation was made
    QString text;
    std::optional<bool> cached;

    static constexpr auto jsonFields = std::tuple{
        json::required("ok", &TranslateResponse::ok),
        json::required("text", &TranslateResponse::text),
        json::optional("cached", &TranslateResponse::cached),
    };
};

} // namespace korvanel
