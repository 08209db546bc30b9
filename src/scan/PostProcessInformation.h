#pragma once
#include <QString>
#include <cstdint>
#include <vector>

namespace kelvane {

// What an unattended run does when a root's scan has finished.
struct TPostProcessInformation {
    enum EFlag : uint16_t {
        ppExcel = 0x0002,
        ppText = 0x0004,
        ppPrint = 0x0008,
        ppChart = 0x0010,
        ppHtml = 0x0020,
        ppFileList = 0x0040,
        ppEmail = 0x0080,
        ppXml = 0x0100,
        ppCompare = 0x0200,
        ppExtensionsList = 0x0400,
        ppUsersList = 0x0800,
        ppNcdu = 0x1000,
    };

    uint16_t Flags = 0;
    QString ExcelFile;
    QString HtmlFile;
    QString TextFile;
    QString ChartFile;
    QByteArray MailTo;
    QString XmlFile;
    QString CompareFile;
    QString ExtensionsFile;
    QString UsersFile;
    QString NcduFile;
    bool PrintFirstLevelOnly = false;
    // The scan keeps every file it lists for the ncdu export, which then
    // need not list the folders again.
    bool KeepFiles = false;
    // The printer the report goes to, named with the outputs when the scan
    // starts (a PDF file is numbered like the other files); empty: the option's.
    QString PrinterName;
    bool BarChart = false; // the chart image shows bars instead of a pie
    // Outputs of a kind asked for once more (a second /SAVE, a bar chart
    // beside a pie): each written after this record's, in their order.
    std::vector<TPostProcessInformation> More;

    // The kinds of output asked for, here and in More.
    uint16_t AllFlags() const
    {
        uint16_t all = Flags;
        for (const TPostProcessInformation& again : More)
            all |= again.AllFlags();
        return all;
    }

    bool operator==(const TPostProcessInformation&) const = default;
};

} // namespace kelvane
