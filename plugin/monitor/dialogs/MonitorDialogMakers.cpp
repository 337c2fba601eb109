/*
 * Registers the makers the trading view calls for its chart dialog and its tick list dialog, each
 * returning a new owned instance.
 */
#include "plugin/monitor/dialogs/MonitorDialogMakers.h"

#include "plugin/monitor/dialogs/LogFileDlg.h"
#include "plugin/monitor/dialogs/StockChartDlg.h"

void InstallMonitorDialogMakers(PelomarChildMakers& makers) {
  makers.chartDialog = [](IChartViewServices& view) { return std::make_unique<CStockChartDlg>(view); };
  makers.tickListDialog = [](CPelomarView&) { return std::make_unique<CLogFileDlg>(); };
}
