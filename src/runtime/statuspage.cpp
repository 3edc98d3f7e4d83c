#include "runtime/statuspage.h"

#include <QDateTime>

#include "logic/language/langtext.h"

namespace zampo {

namespace {

std::string t(TextId text) {
    return htmlEscape(langText(text));
}

std::string localTime(const std::optional<TimeMs>& at) {
    if (!at) return {};
    const auto ms = std::chrono::duration_cast<Millis>(at->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

std::string ruleText(LinkRule rule) {
    switch (rule) {
        case LinkRule::LocationLink:
            return t(TextId::LocationLink);
        case LinkRule::LocationException:
            return t(TextId::LocationException);
        case LinkRule::GeneralException:
            return t(TextId::GeneralException);
        case LinkRule::None:
            break;
    }
    return t(TextId::RuleNone);
}

}  // namespace

std::vector<LinkRule> statusRules(const std::vector<AlarmStatusRow>& rows, const XmlDocument* linkDefs) {
    std::vector<LinkRule> rules(rows.size(), LinkRule::None);
    if (!linkDefs || rows.empty()) return rules;
    const LinkIndex index(*linkDefs);  // the walk's own lookup, first blank and all
    for (std::size_t i = 0; i < rows.size() && i < kStatusPageRows; ++i)
        if (!rows[i].group) rules[i] = index.findForAlarm(rows[i].pcu, rows[i].location, rows[i].nr).rule;
    return rules;
}

std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string statusFragment(const StatusSnapshot& s, const std::vector<AlarmStatusRow>& rows,
                           const std::vector<LinkRule>& rules, TimeMs now) {
    const std::string ok = "ok", failing = t(TextId::Failing);
    std::string h;
    h.reserve(256 + std::min(rows.size(), kStatusPageRows) * 200);
    h += "<table class=\"health\">";
    h += "<tr><th>Priva Office</th><td>" + (s.poFailing ? "<b>" + failing + "</b>" : ok) + " (" +
         std::to_string(s.poSecondsSinceGood) + " s)</td></tr>";
    h += "<tr><th>ZamMeld</th><td>" +
         (s.zamFailing || s.zamSilent ? "<b>" + failing + "</b>"
          : s.zamConnected            ? ok
                                      : t(TextId::NotConnected)) +
         "</td></tr>";
    h += "<tr><th>" + t(TextId::MessagesWaiting) + "</th><td>" + std::to_string(s.messagesWaiting) + "</td></tr>";
    h += "<tr><th>" + t(TextId::LastWalk) + "</th><td>" +
         (s.lastWalkMs < 0 ? std::string("-") : std::to_string(s.lastWalkMs) + " ms") + "</td></tr></table>";
    h += "<h2>" + t(TextId::ActiveAlarms) + " (" + std::to_string(rows.size()) + ")</h2>";
    // Each cell names its column, so that a phone can show a row as a card.
    const std::string labels[] = {
        t(TextId::GridPcuHeader),        t(TextId::GridLocationHeader), t(TextId::StatusNrHeader),
        t(TextId::ExceptionsTextHeader), t(TextId::GridZamAlarmHeader), t(TextId::TestStateLabel),
        t(TextId::StatusReportedHeader), t(TextId::StatusErrorHeader),  t(TextId::Rule)};
    h += "<table class=\"alarms\"><tr>";
    for (const std::string& l : labels) h += "<th>" + l + "</th>";
    h += "</tr>";
    std::size_t shown = 0;
    for (const AlarmStatusRow& r : rows) {
        if (shown == kStatusPageRows) break;
        const std::string cells[] = {
            htmlEscape(r.pcu),
            r.group ? t(TextId::GridGroupHeader) : htmlEscape(r.location),
            htmlEscape(r.nr),
            htmlEscape(r.text),
            htmlEscape(r.group ? r.zamGroup : r.zamAlarm),
            htmlEscape(r.stateText),
            r.toReport ? t(TextId::StatusToReport) : htmlEscape(localTime(r.reportedAt)),
            htmlEscape(r.errorText),
            r.group ? std::string() : ruleText(shown < rules.size() ? rules[shown] : LinkRule::None)};
        ++shown;
        h += "<tr class=\"alarm\">";
        for (std::size_t i = 0; i < std::size(cells); ++i)
            h += "<td data-label=\"" + labels[i] + "\">" + cells[i] + "</td>";
        h += "</tr>";
    }
    h += "</table>";
    if (rows.size() > shown)
        h += "<p class=\"more\">" + std::to_string(rows.size() - shown) + " " + t(TextId::AlarmsNotShown) + "</p>";
    h += "<p class=\"at\">" + htmlEscape(localTime(now)) + "</p>";
    return h;
}

std::string statusPage(const std::string& fragment) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>ZamPO - " +
           t(TextId::GatewayStatus) +
           "</title><style>body{font-family:sans-serif;margin:0.5em}table{border-collapse:collapse}"
           "td,th{border:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}"
           ".alarms{font-size:90%}.scroll{overflow-x:auto}b{color:#b00}h1{font-size:150%}"
           "@media (max-width:700px){.alarms tr:first-child{display:none}"
           ".alarms,.alarms tbody,.alarms tr,.alarms td{display:block}.alarms tr{border:1px solid #ccc;"
           "margin:0 0 6px 0}.alarms td{border:none}.alarms td:empty{display:none}"
           ".alarms td::before{content:attr(data-label) \": \";font-weight:bold}}</style></head><body><h1>ZamPO - " +
           t(TextId::GatewayStatus) + "</h1><div class=\"scroll\" id=\"status\">" + fragment +
           "</div><script>\n"
           "// The fragment is escaped by the gateway; nothing here sends anything but GET.\n"
           // From the origin: a page opened as https://user:password@host/ cannot fetch a URL with them in it.
           "var n=0,url=location.origin+location.pathname.replace(/[^/]*$/,'')+'status';\n"
           "function refresh(){fetch(url,{cache:'no-store',credentials:'same-origin'})"
           ".then(function(r){if(r.ok)return r.text();}).then(function(h){if(h){"
           "document.getElementById('status').innerHTML=h;document.body.dataset.refreshed=++n;}})"
           ".catch(function(){});}\n"
           "refresh();setInterval(refresh,3000);\n"
           "</script></body></html>";
}

}  // namespace zampo
