// The board page: a plain table, readable without scripts.
#include "board_html.h"

#include <ctime>

namespace rankd {

// Replaces the five characters that can end an HTML text or a quoted attribute with entities, so a
// name or run id cannot add markup: "a<b" becomes "a&lt;b". The reserve is only a lower bound,
// since each replaced character grows.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Splits the milliseconds into whole seconds for gmtime_r and a remainder for the fraction: 1500
// gives second 1 and fraction 500, so the text ends in ":01.500Z".
std::string IsoTime(int64_t ms)
{
    const time_t seconds = static_cast<time_t>(ms / 1000);
    tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
             utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

// Keeps the first ten characters of IsoTime, the year-month-day part.
std::string IsoDate(int64_t ms)
{
    return IsoTime(ms).substr(0, 10);
}

// Builds the page as one string from a fixed table of texts. Only the values that come with a run,
// its name and id, pass through HtmlEscape. Numbers come from std::to_string and dates from
// IsoDate.
std::string BoardHtml(const BoardPage& page, bool watchLinks, bool japanese)
{
    struct Texts {
        const char *lang, *title, *empty, *place, *name, *score, *stage, *date, *watch, *play, *api;
    };
    static const Texts en{"en", "Quilzold world ranking", "No verified run yet.", "Place", "Name", "Score", "Stage",
                          "Verified", "watch", "Play in the browser", "Every score here was proven by replaying its recording."};
    static const Texts ja{"ja", "クイルフェンゾルダー 世界ランキング", "確認済みの記録はまだありません。", "順位", "名前",
                          "スコア", "ステージ", "確認日", "再生", "ブラウザで遊ぶ", "ここのスコアはすべて、記録を再生して確かめたものです。"};
    // Both tables hold the same fields in the same order, so t can stand for either.
    const Texts& t = japanese ? ja : en;
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"";
    html += t.lang;
    html += "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            "<title>";
    html += t.title;
    html += "</title><style>"
            "body{font-family:sans-serif;background:#0b1026;color:#e8ecff;margin:0;padding:1.5em}"
            "h1{font-size:1.4em;margin:0 0 .3em}p{color:#aab3d9;margin:.2em 0 1em}"
            "table{border-collapse:collapse;min-width:min(36em,100%)}"
            "th,td{padding:.35em .8em;text-align:left;border-bottom:1px solid #273060}"
            "td.n{text-align:right;font-variant-numeric:tabular-nums}th.n{text-align:right}"
            "a{color:#ffd75e}"
            "</style></head><body>\n<h1>";
    html += t.title;
    html += "</h1>\n<p>";
    html += t.api;
    if (watchLinks) {
        html += " <a href=\"/play/\">";
        html += t.play;
        html += "</a>";
    }
    html += "</p>\n";
    // An empty page gets the empty-board sentence instead of a table with only headers.
    if (page.entries.empty()) {
        html += "<p>";
        html += t.empty;
        html += "</p>\n";
    } else {
        html += "<table><thead><tr><th class=\"n\">";
        html += t.place;
        html += "</th><th>";
        html += t.name;
        html += "</th><th class=\"n\">";
        html += t.score;
        html += "</th><th class=\"n\">";
        html += t.stage;
        html += "</th><th>";
        html += t.date;
        html += "</th>";
        // The extra header cell keeps the header as wide as each row, since each row gains a watch
        // cell under the same flag.
        if (watchLinks)
            html += "<th></th>";
        html += "</tr></thead><tbody>\n";
        for (const BoardEntry& e : page.entries) {
            html += "<tr><td class=\"n\">" + std::to_string(e.place) + "</td><td>" + HtmlEscape(e.name) +
                    "</td><td class=\"n\">" + std::to_string(e.score) + "</td><td class=\"n\">" +
                    std::to_string(e.stage) + "</td><td>" + IsoDate(e.verifiedMs) + "</td>";
            if (watchLinks)
                html += "<td><a href=\"/play/?watch=" + HtmlEscape(e.id) + "\">" + t.watch + "</a></td>";
            html += "</tr>\n";
        }
        html += "</tbody></table>\n";
    }
    html += "</body></html>\n";
    return html;
}

} // namespace rankd
