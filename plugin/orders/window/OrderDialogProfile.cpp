/*
 * Reads the order dialog's saved settings from the "Stock-Settings" profile section, with each key
 * suffixed by the agency number and any missing key falling back to its default.
 */
#include "plugin/orders/window/OrderDialogProfile.h"

#include "platform/support/TextConv.h"
#include "platform/win/Registry.h"
#include "plugin/view/engine/text/TextFormat.h"

OrderDialogProfile_s ReadOrderDialogProfile(int agency, const OrderDialogProfile_s& defaults) {
  const char section[] = "Stock-Settings";
  // Agency 2 reads "ShowMyAccountInfo2".
  auto key = [agency](const char* name) { return StrPrintf("%s%d", name, agency); };
  OrderDialogProfile_s profile;
  profile.orderType =
      orv::win::GetProfileInt(section, key("LastTradeTypeCodes"), defaults.orderType);
  profile.showAccountInfo =
      orv::win::GetProfileInt(section, key("ShowMyAccountInfo"), defaults.showAccountInfo);
  // The stored string is UTF-8; the default is converted to UTF-8 on the way in and the result
  // back to wide text.
  profile.lastAccount = Utf8ToWide(
      orv::win::GetProfileString(section, key("LastAccountNum"), WideToUtf8(defaults.lastAccount)));
  return profile;
}
