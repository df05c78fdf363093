// The web view's default styles: how HTML elements look before a page styles them (display
// types, the margins of blocks and headings, list indents, tables, links and form controls).
#include "ui/web/PageLayout.h"

namespace platform::ui {

// Hands back a string literal, so the pointer stays good for the whole process and the caller
// never frees it. The rules are plain CSS text that takes effect only once a CSS parser has read
// it. Lengths in em follow the element's own font size, except in font-size itself, which follows
// the parent's: with a parent at 16px an h1 is 32px and its margins 0.67 * 32 = 21.44px, while an
// h6 is 10.72px with margins of about 25px.
const char* defaultPageStyles()
{
    // The raw string ends only at the closing delimiter with css in it, so quotes and parentheses
    // need no escaping, but a C++ comment put inside would become part of the sheet. By CSS
    // specificity the attribute rules win over the plain type rules: [hidden] hides a div or a
    // table despite their display, and a checkbox gets 13px and no padding instead of the 150px of
    // input. In the same way "ul ul" and "ol ul" outweigh "ul" and take the margins off a nested
    // ul; an ol inside a list is not matched and keeps its 1em.
    return R"css(
html, address, blockquote, body, center, dd, details, dialog, dir, div, dl, dt, fieldset, figcaption,
figure, footer, form, header, hgroup, hr, legend, main, menu, nav, ol, p, pre, section, article, aside,
summary, ul, h1, h2, h3, h4, h5, h6 { display: block; }
li { display: list-item; }
br { display: block; }
head, script, style, title, meta, link, base, template, noscript, area, param, datalist { display: none; }
[hidden] { display: none; }
html { color: black; }
body { margin: 8px; }
p, blockquote, figure, dl, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { font-size: 1em; margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { font-size: 0.83em; vertical-align: sub; }
sup { font-size: 0.83em; vertical-align: super; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
center { text-align: center; }
a[href] { color: #0000ee; text-decoration: underline; }
ul, ol, menu, dir { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
hr { margin: 0.5em auto; border-style: solid; border-width: 1px; border-color: gray; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: middle; }
td, th { display: table-cell; padding: 1px; vertical-align: middle; }
th { text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
input, textarea, select { display: inline-block; border: 1px solid #767676; font-size: 13px; }
input { width: 150px; height: 21px; padding: 1px 2px; }
input[type="hidden"] { display: none; }
input[type="checkbox"], input[type="radio"] { width: 13px; height: 13px; padding: 0; margin: 3px; }
textarea { width: 180px; height: 36px; padding: 2px; }
select { height: 19px; padding: 0 2px; }
button { display: inline-block; padding: 1px 6px; border: 1px solid #767676; background-color: #efefef;
         color: black; font-size: 13px; text-align: center; }
)css";
}

} // namespace platform::ui
