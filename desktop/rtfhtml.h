#pragma once

#include <QByteArray>

// The HTML rendering of the readme, made at build time for desktops that have no program for
// RTF. Reads the RTF the readme is written in: groups, paragraphs (\pard ... \par) with their
// indents, bold, fixed-pitch fonts from the font table, font sizes, tabs, bullets, quotes and
// escaped characters (\'xx in code page 1252, \uN); other control words are passed over, and
// so are the groups that hold no text ({\*...}, the font, colour and style tables, \info).
// A paragraph whose text is all bold and larger than the body text becomes a heading (<h1>
// from one and a half times its size, else <h2>), one whose first line hangs with a number or
// a bullet before a tab a list item, one all in a fixed-pitch font preformatted text, any
// other a <p>. Returns a whole UTF-8 page titled by its first <h1>. Throws UserError when the
// text is not RTF or its braces do not balance.
QByteArray htmlFromRtf(const QByteArray &rtf);
