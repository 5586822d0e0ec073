/*
 * Lays out the report's text on pages and draws them with cairo into a PDF held in a string.
 * pages_of splits the text and converts it to UTF-8, widest finds the longest line, and report_pdf
 * derives the font size from that and from the paper. Cairo hands the finished bytes to append,
 * which adds them to the caller's string; the string is complete only after cairo_surface_finish.
 */
#include "printer/report_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <paper.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/text.h"

namespace {

constexpr double COLUMNS = 80;         // a printer's line
constexpr double ADVANCE_EM = 0.602;   // DejaVu Sans Mono's character width
constexpr double MARGIN = 6 * REPORT_PDF_POINTS * ADVANCE_EM;   // six columns, half an inch
constexpr double A4_WIDTH = 595.276, A4_HEIGHT = 841.89;
const char* const FONT = "DejaVu Sans Mono";

struct Paper {
    double width = A4_WIDTH, height = A4_HEIGHT;
};

// Starts from A4 and replaces it only when libpaper names a paper it also knows. The sizes are
// copied before paperdone, and the name is the caller's to free.
Paper system_paper()
{
    Paper size;
    paperinit();
    char* name = systempapername();
    if (const struct paper* p = name ? paperinfo(name) : nullptr) {
        size.width = paperpswidth(p);
        size.height = paperpsheight(p);
    }
    std::free(name);
    paperdone();
    return size;
}

// The report's pages, each a list of lines as UTF-8.
std::vector<std::vector<std::string>> pages_of(const std::string& report)
{
    // There is a page from the start, so pages.back() is valid even for an empty report.
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    auto end_line = [&] {
        // The check comes before a line is added, so the 67th line opens a new page and a page of
        // exactly 66 lines leaves no empty one behind.
        if (static_cast<int>(pages.back().size()) == REPORT_PAGE_LINES)
            pages.emplace_back();
        std::string text = cp437_to_utf8(line);
        std::string shown;
        // Testing single bytes is enough after the conversion, because the bytes of a multi-byte
        // UTF-8 character are all 0x80 or above.
        for (char c : text) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                shown += "\xEF\xBF\xBD";
            else
                shown += c;
        }
        pages.back().push_back(shown);
        line.clear();
    };
    for (char c : report) {
        if (c == '\n') {
            end_line();
        } else if (c == '\f') {
            // Text before a form feed without a line break is still a line and belongs on the page
            // being closed.
            if (!line.empty())
                end_line();
            pages.emplace_back();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        end_line();
    if (pages.size() > 1 && pages.back().empty())
        pages.pop_back();   // the form feed after the last line
    return pages;
}

// Characters of the longest line (UTF-8 continuation bytes not counted).
size_t widest(const std::vector<std::vector<std::string>>& pages)
{
    size_t most = 0;
    for (const auto& page : pages)
        for (const std::string& line : page)
            most = std::max(most, static_cast<size_t>(std::count_if(
                                      line.begin(), line.end(),
                                      [](char c) { return (c & 0xC0) != 0x80; })));
    return most;
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool report_pdf(const std::string& report, const std::string& title, std::string& pdf)
{
    pdf.clear();
    Paper paper = system_paper();
    auto pages = pages_of(report);
    double columns = std::max(COLUMNS, static_cast<double>(widest(pages)));
    // The spacing follows the paper, not the font: A4 gives (841.89 - 72.24) / 66, about 11.66
    // points.
    double line_height = (paper.height - 2 * MARGIN) / REPORT_PAGE_LINES;
    // On A4, 523.04 points lie between the margins. 80 columns would allow 10.86 points, so the
    // limit of 10 applies; a line of 100 characters brings the font down to about 8.69.
    double font_size =
        std::min(REPORT_PDF_POINTS, (paper.width - 2 * MARGIN) / (columns * ADVANCE_EM));

    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(append, &pdf, paper.width, paper.height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "qvrpt");
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, FONT, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font_size);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    for (const auto& page : pages) {
        for (size_t i = 0; i < page.size(); ++i) {
            // Cairo places text by its baseline, so the ascent is added to put the top of the
            // first line at the margin.
            cairo_move_to(cr, MARGIN, MARGIN + static_cast<double>(i) * line_height + font.ascent);
            cairo_show_text(cr, page[i].c_str());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the document through append, so the status is asked after it,
    // and before the surface is released.
    cairo_surface_finish(surface);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    // The font caches go with the document: a program makes one.
    cairo_debug_reset_static_data();
    FcFini();
    return ok;
}
