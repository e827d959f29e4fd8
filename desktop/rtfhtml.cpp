/*
 * Converts the subset of RTF a readme needs into one HTML page. RtfReader goes through the bytes
 * once: braces push and pop a formatting state, control words change the state on top, and text
 * collects in runs of equal formatting. Each paragraph end turns the runs into a heading, list
 * item, preformatted block or paragraph and appends it to the body. A missing RTF header or
 * unbalanced braces end the conversion with a UserError; control words it does not know are passed
 * over.
 */
#include "desktop/rtfhtml.h"

#include "platform/usererror.h"

#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Code page 1252 where it differs from Latin-1; the holes stay as they are.
char16_t fromCodePage1252(unsigned char byte)
{
    static constexpr char16_t upper[32] = { 0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
        0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019,
        0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,
        0x017E, 0x0178 };
    // Outside 0x80 to 0x9F a byte is its own code point, so 0xE9 gives U+00E9.
    return byte >= 0x80 && byte < 0xA0 ? upper[byte - 0x80] : char16_t(byte);
}

// What a group sets; a closing brace brings back what the enclosing group had.
struct GroupState
{
    bool hidden = false; // a table or other group whose text is not shown
    // Control words in such a group describe fonts and do not format text. The groups nested in it
    // inherit the flag.
    bool fontTable = false;
    bool bold = false;
    int font = 0;
    int fontSize = 24; // half-points, RTF's default
    int firstIndent = 0; // twips, negative for a hanging first line
    int unicodeFallback = 1; // characters after \uN that stand in for it
};

// A stretch of text with the same formatting throughout, within one paragraph.
struct Run
{
    QString text;
    bool bold = false;
    bool fixedPitch = false;
    int fontSize = 0;
};

enum class ListKind { None, Numbered, Bulleted };

class RtfReader
{
public:
    explicit RtfReader(const QByteArray &rtf)
        : m_rtf(rtf)
    {
    }
    QByteArray html();

private:
    void controlWord(const QByteArray &word, bool hasParameter, int parameter);
    void addText(const QString &text);
    void endParagraph();
    void emitBlock(const QString &block, ListKind list = ListKind::None);
    static QString inlineHtml(const QList<Run> &runs);

    // A reference, not a copy: the bytes must outlive the reader.
    const QByteArray &m_rtf;
    // Starts with a base entry that no brace owns. The document's outer group is therefore entry
    // 1, and a size of 1 at the end means that every group was closed.
    QList<GroupState> m_groups { GroupState() };
    QSet<int> m_fixedPitchFonts;
    int m_fontDefined = 0; // the font the table describes at the moment
    int m_defaultFont = 0;
    int m_fallbackToSkip = 0;
    QList<Run> m_runs; // of the paragraph so far
    ListKind m_openList = ListKind::None;
    QString m_body;
    QString m_title;
};

QByteArray RtfReader::html()
{
    if (!m_rtf.startsWith("{\\rtf"))
        throw UserError(QStringLiteral("The readme is not RTF."));
    qsizetype i = 0;
    const qsizetype size = m_rtf.size();
    while (i < size) {
        const char c = m_rtf.at(i++);
        if (c == '{') {
            // The new group starts as a copy, so it inherits all formatting, and its changes
            // vanish when it is removed.
            m_groups.append(m_groups.last());
        } else if (c == '}') {
            // The base entry must stay, since the rest of the reader uses the last entry without
            // checking.
            if (m_groups.size() < 2)
                throw UserError(QStringLiteral("The readme closes a group it never opened."));
            m_groups.removeLast();
        } else if (c == '\r' || c == '\n') {
            // Line breaks in the file are only for its readers.
        } else if (c != '\\') {
            addText(QString(QChar(fromCodePage1252(static_cast<unsigned char>(c)))));
        } else if (i < size && std::isalpha(static_cast<unsigned char>(m_rtf.at(i)))) {
            // A control word is letters, then an optional signed number, then at most one blank:
            // "\fi-360 Text" gives the word fi, the parameter -360 and the text "Text".
            const qsizetype start = i;
            while (i < size && std::isalpha(static_cast<unsigned char>(m_rtf.at(i))))
                ++i;
            const QByteArray word = m_rtf.mid(start, i - start);
            const qsizetype numberStart = i;
            if (i < size && m_rtf.at(i) == '-')
                ++i;
            while (i < size && std::isdigit(static_cast<unsigned char>(m_rtf.at(i))))
                ++i;
            bool hasParameter = false;
            // Without digits the conversion fails and yields 0, so hasParameter is what tells \b,
            // which turns bold on, from \b0, which turns it off.
            const int parameter = m_rtf.mid(numberStart, i - numberStart).toInt(&hasParameter);
            if (i < size && m_rtf.at(i) == ' ')
                ++i; // the space that ends a control word is not text
            controlWord(word, hasParameter, parameter);
        } else if (i < size) {
            const char symbol = m_rtf.at(i++);
            if (symbol == '\'') {
                bool ok = false;
                // Two hex digits give one byte in the code page: \'e9 is U+00E9.
                const int byte = m_rtf.mid(i, 2).toInt(&ok, 16);
                i += 2;
                if (ok)
                    addText(QString(QChar(fromCodePage1252(static_cast<unsigned char>(byte)))));
            } else if (symbol == '*') {
                // \* marks a group that a reader may ignore if it does not know it. Here all such
                // groups are hidden, whatever they hold.
                m_groups.last().hidden = true;
            } else if (symbol == '~') {
                addText(QString(QChar(0x00A0)));
            } else if (symbol == '_') {
                addText(QString(QChar(0x2011)));
            } else if (symbol == '\r' || symbol == '\n') {
                // A backslash at the end of a line means the same as \par.
                endParagraph();
            } else if (symbol == '\\' || symbol == '{' || symbol == '}') {
                addText(QString(QLatin1Char(symbol)));
            } // \- (an optional hyphen) and unknown symbols show nothing
        }
    }
    if (m_groups.size() != 1)
        throw UserError(QStringLiteral("The readme leaves a group open."));
    // Text after the last \par is still waiting in the runs; if there is none, this does nothing.
    endParagraph();
    emitBlock(QString()); // closes a list still open

    // The title is the first top-level heading, if one was found. Title and body go in through a
    // single arg call, so a percent sign followed by a digit in the title is not taken for a
    // marker.
    const QString title = m_title.isEmpty() ? QStringLiteral("Vistrel") : m_title;
    // The guide is written in English.
    return QStringLiteral(
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>%1</title>\n"
        "<style>\n"
        "body { font-family: sans-serif; line-height: 1.45; max-width: 46em; "
        "margin: 1em auto; padding: 0 1em; }\n"
        "li { margin-bottom: 0.4em; }\n"
        "</style>\n"
        "</head>\n"
        "<body>\n"
        "%2"
        "</body>\n"
        "</html>\n")
        .arg(title.toHtmlEscaped(), m_body)
        .toUtf8();
}

void RtfReader::controlWord(const QByteArray &word, bool hasParameter, int parameter)
{
    GroupState &state = m_groups.last();
    // In the font table \f names the font being described, and the words after it may mark that
    // font as fixed-pitch: \f1\fmodern puts 1 into the set. Returning here keeps the table from
    // changing the font of the text.
    if (state.fontTable) {
        if (word == "f")
            m_fontDefined = parameter;
        else if (word == "fmodern" || (word == "fprq" && parameter == 1))
            m_fixedPitchFonts.insert(m_fontDefined);
        return;
    }
    // Groups that hold definitions, pictures or page furniture; their text would otherwise land in
    // the middle of the page.
    static const QList<QByteArray> hiddenGroups { "colortbl", "stylesheet", "info", "pict",
        "header", "footer", "footnote", "object", "listtable", "listoverridetable" };
    if (word == "par") {
        endParagraph();
    } else if (word == "pard") {
        // The first-line indent is the one paragraph property kept, so it is all there is to
        // reset. Character formatting stays.
        state.firstIndent = 0;
    } else if (word == "plain") {
        state.bold = false;
        state.font = m_defaultFont;
        state.fontSize = 24;
    } else if (word == "b") {
        state.bold = !hasParameter || parameter != 0;
    } else if (word == "f") {
        state.font = parameter;
    } else if (word == "deff") {
        // Also applied to the current group, so that text with no \f of its own uses the default
        // font.
        m_defaultFont = parameter;
        state.font = parameter;
    } else if (word == "fs") {
        state.fontSize = parameter;
    } else if (word == "fi") {
        state.firstIndent = parameter;
    } else if (word == "tab") {
        addText(QStringLiteral("\t"));
    } else if (word == "line") {
        addText(QStringLiteral("\n"));
    } else if (word == "bullet") {
        addText(QString(QChar(0x2022)));
    } else if (word == "emdash") {
        addText(QString(QChar(0x2014)));
    } else if (word == "endash") {
        addText(QString(QChar(0x2013)));
    } else if (word == "lquote") {
        addText(QString(QChar(0x2018)));
    } else if (word == "rquote") {
        addText(QString(QChar(0x2019)));
    } else if (word == "ldblquote") {
        addText(QString(QChar(0x201C)));
    } else if (word == "rdblquote") {
        addText(QString(QChar(0x201D)));
    } else if (word == "uc") {
        state.unicodeFallback = std::max(parameter, 0);
    } else if (word == "u") {
        // The parameter is a signed 16-bit number, so values above 32767 are written as negative
        // ones: -3913 stands for 61623.
        addText(QString(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter))));
        m_fallbackToSkip = state.unicodeFallback;
    } else if (word == "fonttbl") {
        state.fontTable = true;
        state.hidden = true;
    } else if (hiddenGroups.contains(word)) {
        state.hidden = true;
    }
}

void RtfReader::addText(const QString &text)
{
    const GroupState &state = m_groups.last();
    if (m_fallbackToSkip > 0) {
        --m_fallbackToSkip;
        return;
    }
    if (state.hidden)
        return;
    const bool fixedPitch = m_fixedPitchFonts.contains(state.font);
    // The bytes arrive one at a time; joining equal neighbours keeps the page from getting a tag
    // for each letter.
    if (!m_runs.isEmpty() && m_runs.last().bold == state.bold
        && m_runs.last().fixedPitch == fixedPitch && m_runs.last().fontSize == state.fontSize) {
        m_runs.last().text += text;
    } else {
        m_runs.append({ text, state.bold, fixedPitch, state.fontSize });
    }
}

// Chooses the kind of block for the collected runs. The order matters: a heading is tried first,
// then a list item, then a preformatted block, and what is left is a paragraph.
void RtfReader::endParagraph()
{
    QList<Run> runs;
    // Taking the runs away first leaves m_runs empty for the next paragraph on every way out of
    // this method.
    runs.swap(m_runs);
    // Blanks around a paragraph's text are the file's layout, not the reader's.
    while (!runs.isEmpty() && runs.first().text.trimmed().isEmpty())
        runs.removeFirst();
    while (!runs.isEmpty() && runs.last().text.trimmed().isEmpty())
        runs.removeLast();
    if (runs.isEmpty())
        return;
    // The first and last runs are now known to hold more than blanks, so this search finds a
    // character and the loop after it stops before the run is empty.
    runs.first().text.remove(
        0, std::find_if(runs.first().text.cbegin(), runs.first().text.cend(), [](QChar c) {
            return !c.isSpace();
        }) - runs.first().text.cbegin());
    while (runs.last().text.back().isSpace())
        runs.last().text.chop(1);

    QString text;
    for (const Run &run : std::as_const(runs))
        text += run.text;
    const auto all = [&runs](auto test) { return std::all_of(runs.cbegin(), runs.cend(), test); };

    // The body's size is what the document sets before any group of its own.
    const int bodySize = m_groups.size() > 1 ? m_groups.at(1).fontSize : 24;
    // The smallest run decides: one word at body size is enough to keep a bold paragraph from
    // becoming a heading.
    const int smallest =
        std::min_element(runs.cbegin(), runs.cend(), [](const Run &a, const Run &b) {
            return a.fontSize < b.fontSize;
        })->fontSize;
    if (all([](const Run &run) { return run.bold || run.text.trimmed().isEmpty(); })
        && smallest > bodySize) {
        // At least one and a half times the body size, without fractions. With a body of 24
        // half-points, 36 gives 72 against 72 and is an h1; 32 gives 64 and is an h2.
        const bool top = 2 * smallest >= 3 * bodySize;
        if (top && m_title.isEmpty())
            m_title = text;
        const QLatin1String tag(top ? "h1" : "h2");
        emitBlock(QStringLiteral("<%1>%2</%1>\n").arg(tag, text.toHtmlEscaped()));
        return;
    }

    // A list item is recognised by a hanging first line and a marker before a tab, such as "1." or
    // a bullet. With any other marker, such as "a.", the text goes on to the checks below.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (m_groups.last().firstIndent < 0 && tab > 0) {
        const QString marker = text.left(tab).trimmed();
        bool numbered = false;
        const int number =
            QStringView(marker).chopped(marker.endsWith(QLatin1Char('.')) ? 1 : 0).toInt(&numbered);
        if (numbered || marker == QString(QChar(0x2022))) {
            // The marker and the blanks after it leave the text; the list draws its own.
            qsizetype cut = tab + 1;
            while (cut < text.size() && text.at(cut).isSpace())
                ++cut;
            // The marker may span several runs, as when it is bold and the text is not. With runs
            // of "1.\t" and "Text", cut is 3, the first run is used up and removed, and the second
            // stays whole.
            while (cut > 0 && !runs.isEmpty()) {
                const qsizetype taken = std::min(cut, runs.first().text.size());
                runs.first().text.remove(0, taken);
                cut -= taken;
                if (runs.first().text.isEmpty())
                    runs.removeFirst();
            }
            // The number is written out because another block in between closes the list; the list
            // opened after it then goes on with 3 instead of starting again at 1.
            const QString value =
                numbered ? QStringLiteral(" value=\"%1\"").arg(number) : QString();
            emitBlock(QStringLiteral("<li%1>%2</li>\n").arg(value, inlineHtml(runs)),
                numbered ? ListKind::Numbered : ListKind::Bulleted);
            return;
        }
    }

    // Only a paragraph that is fixed-pitch throughout keeps its tabs and line breaks this way;
    // single fixed-pitch words are marked by inlineHtml.
    if (all([](const Run &run) { return run.fixedPitch; })) {
        emitBlock(QStringLiteral("<pre>%1</pre>\n").arg(text.toHtmlEscaped()));
        return;
    }
    emitBlock(QStringLiteral("<p>%1</p>\n").arg(inlineHtml(runs)));
}

// Opens and closes lists as the kind changes, so items of one kind in a row share a list. A block
// without a kind closes the open list first, and an empty one does nothing else.
void RtfReader::emitBlock(const QString &block, ListKind list)
{
    if (list != m_openList) {
        if (m_openList != ListKind::None)
            m_body += m_openList == ListKind::Numbered ? QLatin1String("</ol>\n")
                                                       : QLatin1String("</ul>\n");
        if (list != ListKind::None)
            m_body +=
                list == ListKind::Numbered ? QLatin1String("<ol>\n") : QLatin1String("<ul>\n");
        m_openList = list;
    }
    m_body += block;
}

QString RtfReader::inlineHtml(const QList<Run> &runs)
{
    QString html;
    for (const Run &run : runs) {
        // Escaped before any tags are added, or the tags would be escaped as well.
        QString text = run.text.toHtmlEscaped();
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1String("\n"), QLatin1String("<br>\n"));
        if (run.fixedPitch)
            text = QStringLiteral("<code>%1</code>").arg(text);
        // Bold blanks look like plain ones, so they get no tags.
        if (run.bold && !run.text.trimmed().isEmpty())
            text = QStringLiteral("<b>%1</b>").arg(text);
        html += text;
    }
    return html;
}

} // namespace

// The reader lives only for this call, well within the lifetime of the bytes it refers to. A
// UserError from it passes on to the caller.
QByteArray htmlFromRtf(const QByteArray &rtf)
{
    return RtfReader(rtf).html();
}
