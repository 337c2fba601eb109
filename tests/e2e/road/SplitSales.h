#pragma once
// The automatic sales of one holding as the roads judge them. The rules sell a holding in parts
// of its split quantity: a part, and while the fall still calls for a sale, the next part once
// the broker's balance has settled the last one and the time between two orders of a stock has
// passed (about 20 s), until what may be sold is gone. How many parts a road sees within a wait
// of its own depends on the machine's speed; what the parts are does not. So a road judges the
// parts: none larger than the split, together never more than the holding.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/peers/DbBrokerPeer.h"

namespace orv::test {

// The number an order's JSON body gives `field` ("OrdQty":7, "ord_qty" : "7"); -1 without it.
inline double OrderNumber(const std::string& body, const std::string& field) {
  size_t at = body.find("\"" + field + "\"");
  if (at == std::string::npos) return -1;
  at += field.size() + 2;
  while (at < body.size() && (body[at] == ' ' || body[at] == ':' || body[at] == '"')) ++at;
  return std::atof(body.c_str() + at);
}

// The quantities of the sells of `code` among `orders` sent to `path`, in order (the domestic
// order bodies of the DB and LS brokers: "IsuNo", "BnsTpCode" 1 for a sale, "OrdQty").
inline std::vector<double> SalesOf(const std::vector<RecordedRequest>& orders,
                                   const std::string& path, const std::string& code) {
  std::vector<double> sales;
  const std::string stock = "\"IsuNo\":\"" + code + "\"";
  for (const RecordedRequest& request : orders) {
    const std::string& body = request.body;
    if (request.path == path && body.find(stock) != std::string::npos &&
        body.find("\"BnsTpCode\":\"1\"") != std::string::npos)
      sales.push_back(OrderNumber(body, "OrdQty"));
  }
  return sales;
}

// The domestic sells of `code` the DB broker received (it keeps every order request, however
// many polls came between them).
inline std::vector<double> DomesticSalesOf(DbBrokerPeer& broker, const std::string& code) {
  return SalesOf(broker.OrderRequests(), DbBrokerPeer::kDomesticOrderPath, code);
}

inline double SumOf(const std::vector<double>& parts) {
  double sum = 0;
  for (double part : parts) sum += part;
  return sum;
}

inline std::string PartsText(const std::vector<double>& parts) {
  std::ostringstream text;
  text << "[";
  for (size_t i = 0; i < parts.size(); ++i) text << (i ? " " : "") << parts[i];
  text << "]";
  return text.str();
}

// What in `parts` (a holding's sale quantities, in order) the split rule would not send for a
// holding of `held` shares sold `split` at a time; empty when every part keeps to it. Each part
// is more than nothing and at most the split, and the parts together never exceed the holding.
// With a split of more than half the holding, an order sent twice (or again before the balance
// told what it sold) goes past the holding; with a smaller split, only the time between the
// parts tells a part sent again from the next one.
inline std::string SplitSaleFault(const std::vector<double>& parts, double split, double held) {
  double sold = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    sold += parts[i];
    std::ostringstream fault;
    if (!(parts[i] > 0) || parts[i] > split)
      fault << "part " << i + 1 << " of " << parts[i] << " against a split of " << split;
    else if (sold > held)
      fault << "the parts sell " << sold << " of a holding of " << held;
    if (!fault.str().empty()) return fault.str() + "; the sales: " + PartsText(parts);
  }
  return "";
}

}  // namespace orv::test
