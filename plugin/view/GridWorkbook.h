#pragma once
// A stock grid as an Excel workbook: one sheet with the visible columns' titles on the first
// row and the shown rows below, as the grid shows them. A cell whose text is a plain number
// (thousands commas allowed) is written as a number so that the sheet can sum and sort it;
// codes with leading zeros and texts with units stay text.

#include <string>

namespace orv::ui {
class CMyReportCtrl;
}

// The number a cell's text stands for, when it is a plain decimal number ("70,000", "-1.5",
// "0.8"); false for anything else, including codes that begin with a zero ("005930").
bool WorkbookNumber(const std::wstring& text, double* value);

// Writes the grid to an .xlsx file at `path` (UTF-8) on a sheet named `sheet`. False with
// *error when the book cannot be written; an existing file is then kept.
bool ExportGridWorkbook(const orv::ui::CMyReportCtrl& grid, const std::string& sheet,
                        const std::string& path, std::string* error);
