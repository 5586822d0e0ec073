// The printout as a PDF document, for a customer's mail or a printer that
// takes no plain text: the report's lines and pages as a printer prints
// them, in a monospaced font, on the system's paper size.
#pragma once

#include <string>

// Lines a printer puts on one page (11 inches at 6 lines an inch); a form
// feed ends a page early.
constexpr int REPORT_PAGE_LINES = 66;

// The font's size in points, smaller only for a line of more than 80
// characters, which then fits the page; the margins are six characters.
constexpr double REPORT_PDF_POINTS = 10;

// The report (CP437 bytes, "\n" lines, form feeds) as a PDF titled title.
// CP437 letters and box drawing show as their Unicode characters, control
// bytes as U+FFFD. The paper is /etc/papersize's (through libpaper), else
// A4. False when the document could not be made.
bool report_pdf(const std::string& report, const std::string& title, std::string& pdf);
