/*
 * Runs a quote connection that sends the access token as the "authorization" header and passes
 * each received message to PrintFrame. PrintFrame parses the message and echoes it, or prints the
 * parse error. The destructor stops the connection before the object goes.
 */
#include "plugin/brokers/quotes/WsQuoteThread_HANA.h"

#include <exception>
#include <iostream>

#include "plugin/brokers/quotes/QuoteFrames.h"

CWsQuoteThread_HANA::~CWsQuoteThread_HANA() { Stop(); }

void CWsQuoteThread_HANA::PrintFrame(const std::string& payload) {
  std::string errors;
  if (ReadHanaFrame(payload.data(), payload.size(), &errors))
    std::cout << "[HANA] Received: " << payload << std::endl;
  else
    std::cerr << "Parse Error: " << errors << std::endl;
}

void CWsQuoteThread_HANA::Run() {
  try {
    std::string error;
    if (!RunBaseConnection({{"authorization", Token()}}, &CWsQuoteThread_HANA::PrintFrame, &error))
      std::cerr << "Connection Error: " << error << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "Run Error: " << e.what() << std::endl;
  }
}
