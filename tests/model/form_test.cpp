// SPDX-License-Identifier: EUPL-1.2
// The model's field and button tables against the two descriptions of the window that hold the
// same data: the desktop's form description (ui/Unit1.ui) and the web page (web/page/index.html).
// Each field's captions, hint and default, each button's caption and hint, and their order must
// agree; the page is read by element ids and texts only, not by its layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "window.h"

namespace tributello::model {
namespace {

// A path that does not open records a failure but does not stop the test: the text returned is
// empty, and the look-ups made on it then answer "(no widget)" or "(no element)".
std::string ReadFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Decoded(std::string text) {
    // The ampersand must come last: &amp;lt; stands for the four characters &lt;, and decoding its
    // ampersand first would let them be decoded once more into a bracket.
    const std::pair<const char *, const char *> entities[] = {{"&lt;", "<"},    {"&gt;", ">"},
                                                              {"&quot;", "\""}, {"&#39;", "'"},
                                                              {"&apos;", "'"},  {"&amp;", "&"}};
    for (const auto &[entity, character] : entities) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) {
            text.replace(at, std::string_view(entity).size(), character);
        }
    }
    return text;
}

// Text between `open` and `close` after `from`; "(none)" where `open` is not there.
std::string Between(const std::string &text, std::size_t from, std::size_t to,
                    const std::string &open, const std::string &close) {
    // `to` bounds only where the opening text may start, and npos there means no bound. The
    // closing text is taken wherever it next stands; without one, the rest of the text is
    // returned.
    const std::size_t start = text.find(open, from);
    if (start == std::string::npos || start >= to) {
        return "(none)";
    }
    const std::size_t end = text.find(close, start + open.size());
    return Decoded(text.substr(start + open.size(), end - start - open.size()));
}

// The form description: a widget's block is from its opening tag to the next widget's.
class FormDescription {
public:
    explicit FormDescription(std::string text) : text_(std::move(text)) {}

    std::string Property(std::string_view widget, const std::string &property) const {
        // The quotes make the match whole: Edit1 is found neither in LEdit1 nor in a longer name
        // such as Edit10. The name must be the last attribute of its tag.
        const std::size_t start = text_.find("name=\"" + std::string(widget) + "\">");
        if (start == std::string::npos) {
            return "(no widget)";
        }
        // npos is the largest value, so the minimum is whichever tag exists. The bound keeps a
        // property that this widget lacks from being read out of the next one.
        const std::size_t end =
            std::min(text_.find("<widget", start), text_.find("</widget>", start));
        return Between(text_, start, end,
                       "<property name=\"" + property + "\"><string notr=\"true\">", "</string>");
    }

    // Whether the widget's block holds `text`.
    bool Has(std::string_view widget, const std::string &text) const {
        const std::size_t start = text_.find("name=\"" + std::string(widget) + "\">");
        const std::size_t end =
            std::min(text_.find("<widget", start), text_.find("</widget>", start));
        // For a missing widget or text this is npos, which is below no end, so the answer is
        // false.
        const std::size_t at = text_.find(text, start);
        return start != std::string::npos && at < end;
    }

    std::vector<std::string> TabStops() const {
        std::vector<std::string> stops;
        for (std::size_t at = 0; (at = text_.find("<tabstop>", at)) != std::string::npos;) {
            // 9 is the length of the opening tag, so `at` now stands on the first letter of the
            // name.
            at += 9;
            stops.push_back(text_.substr(at, text_.find("</tabstop>", at) - at));
        }
        return stops;
    }

private:
    std::string text_;
};

// The page: elements found by their ids, attributes and texts.
class Page {
public:
    explicit Page(std::string text) : text_(std::move(text)) {}

    std::size_t Position(std::string_view id) const {
        return text_.find("id=\"" + std::string(id) + "\"");
    }
    // An attribute of the element with `id`; "" where it has none.
    std::string Attribute(std::string_view id, const std::string &name) const {
        const std::size_t at = Position(id);
        if (at == std::string::npos) {
            return "(no element)";
        }
        // The tag runs from the last opening bracket before the id to the first closing one after
        // it, so attributes are found on either side of the id.
        const std::size_t start = text_.rfind('<', at);
        const std::string tag = text_.substr(start, text_.find('>', at) - start);
        // `match` keeps iterators into `tag`, which therefore has to be a named string. The blank
        // required before the name keeps "hint" from matching inside "data-hint".
        std::smatch match;
        return std::regex_search(tag, match, std::regex("\\s" + name + "=\"([^\"]*)\""))
                   ? Decoded(match[1])
                   : "";
    }
    // The text of the element with `id`, tags removed and blanks run together.
    std::string Text(std::string_view id) const {
        const std::size_t at = Position(id);
        if (at == std::string::npos) {
            return "(no element)";
        }
        const std::size_t start = text_.find('>', at) + 1;
        // For a span whose bracket is at 100 the blank is at 105, and 105 - 100 - 1 = 4 letters
        // are the name. The element is read up to the first closing tag of that name, so it must
        // not contain another of its own kind.
        const std::size_t nameEnd = text_.find_first_of(" >", text_.rfind('<', at));
        const std::string tagName =
            text_.substr(text_.rfind('<', at) + 1, nameEnd - text_.rfind('<', at) - 1);
        return Plain(text_.substr(start, text_.find("</" + tagName + ">", start) - start));
    }
    // The text of the label for the field `id`.
    std::string LabelFor(std::string_view id) const {
        const std::size_t at = text_.find("for=\"" + std::string(id) + "\"");
        if (at == std::string::npos) {
            return "(no label)";
        }
        const std::size_t start = text_.find('>', at) + 1;
        return Plain(text_.substr(start, text_.find("</label>", start) - start));
    }

private:
    static std::string Plain(const std::string &html) {
        std::string out;
        bool inTag = false, blank = false;
        for (const char c : html) {
            if (c == '<') {
                inTag = true;
            } else if (c == '>') {
                inTag = false;
            } else if (!inTag) {
                if (c == ' ' || c == '\n' || c == '\t') {
                    // A blank is only noted here and written before the next visible character, so
                    // runs become one blank and those at either end vanish. Tags add nothing: a
                    // line break followed by a tag and then "x" gives " x" after earlier text.
                    blank = !out.empty();
                } else {
                    if (blank) {
                        out += ' ';
                    }
                    blank = false;
                    out += c;
                }
            }
        }
        // Decoding waits until the tags are gone; done earlier, an escaped bracket in the text
        // would be taken for the start of a tag.
        return Decoded(out);
    }

    std::string text_;
};

TEST(Form, TheDesktopsFormDescriptionHoldsTheModelsFields) {
    const FormDescription form(ReadFile(TRIBUTELLO_UNIT1_UI));
    std::vector<std::string> fieldStops;
    for (const std::string &stop : form.TabStops()) {
        // Stops that are not fields are passed over, so the list keeps the fields alone in the
        // order of the form description. A missing or repeated stop shows as a difference from
        // `order`.
        for (const FieldInfo &f : kFields) {
            if (stop == f.name) {
                fieldStops.push_back(stop);
            }
        }
    }
    std::vector<std::string> order;
    for (const FieldInfo &f : kFields) {
        SCOPED_TRACE(std::string(f.name));
        order.emplace_back(f.name);
        EXPECT_EQ(form.Property(f.name, "statusTip"), f.hint);
        EXPECT_EQ(form.Property(f.name, "accessibleDescription"), f.hint);
        EXPECT_EQ(form.Property(f.name, "accessibleName"), f.label);
        EXPECT_EQ(form.Property(f.name, "text"), f.defaultText);
        // A field has up to two captions, and the first empty name ends them.
        for (int line = 0; line < 2 && !f.captionNames[line].empty(); ++line) {
            EXPECT_EQ(form.Property(f.captionNames[line], "text"), f.captions[line]);
        }
    }
    EXPECT_EQ(fieldStops, order) << "the tab order";

    std::vector<std::string> buttonStops, buttons;
    for (const std::string &stop : form.TabStops()) {
        for (const ButtonInfo &b : kButtons) {
            if (stop == b.name) {
                buttonStops.push_back(stop);
            }
        }
    }
    for (const ButtonInfo &b : kButtons) {
        SCOPED_TRACE(std::string(b.name));
        buttons.emplace_back(b.name);
        EXPECT_EQ(form.Property(b.name, "text"), b.caption);
        EXPECT_EQ(form.Property(b.name, "statusTip"), b.hint);
        EXPECT_EQ(form.Property(b.name, "accessibleDescription"), b.hint);
        // The list of tab stops must name even a button whose tabStop is false; what keeps the Tab
        // key from reaching it is this focus policy, which lets only a click give the focus.
        EXPECT_EQ(form.Has(b.name, "<enum>Qt::ClickFocus</enum>"), !b.tabStop);
    }
    EXPECT_EQ(buttonStops, buttons) << "the buttons' tab order";
}

TEST(Form, ThePageHoldsTheModelsFields) {
    const Page page(ReadFile(TRIBUTELLO_INDEX_HTML));
    std::size_t previous = 0;
    for (const FieldInfo &f : kFields) {
        SCOPED_TRACE(std::string(f.name));
        EXPECT_EQ(page.Attribute(f.name, "data-hint"), f.hint);
        EXPECT_EQ(page.Attribute(f.name, "value"), f.defaultText);
        EXPECT_EQ(page.LabelFor(f.name), f.label);
        for (int line = 0; line < 2 && !f.captionNames[line].empty(); ++line) {
            EXPECT_EQ(page.Text(f.captionNames[line]), f.captions[line]);
        }
        // Browsers move the focus in the order of the elements unless told otherwise, so each
        // field must stand further on in the page than the one before.
        EXPECT_GT(page.Position(f.name), previous) << "the fields in tab order";
        previous = page.Position(f.name);
    }
    for (const ButtonInfo &b : kButtons) {
        SCOPED_TRACE(std::string(b.name));
        std::string caption(b.caption);
        // The table's captions mark the shortcut letter with an ampersand, as Qt does, and the
        // page has none. Every caption needs one: otherwise find gives npos and erase throws
        // std::out_of_range.
        caption.erase(caption.find('&'), 1);
        EXPECT_EQ(page.Text(b.name), caption);
        EXPECT_EQ(page.Attribute(b.name, "data-hint"), b.hint);
    }
}

}  // namespace
}  // namespace tributello::model
