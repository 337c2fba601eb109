// One Upbit ticker poll of the given markets through the ccxt package's Upbit client, against
// the exchange peer at `host` (127.0.0.1:<port>; its CA comes in through NODE_EXTRA_CA_CERTS),
// measured as bench_exchange_ticker measures the agent: the same markets, `warmup` polls first,
// then `rounds` timed polls on the client's kept connection (ccxt's own keep-alive dispatcher),
// TLS verified against the same CA, replies uncompressed as the agent's are. The peer moves its
// prices while both sides poll.
// Prints one JSON line: the median milliseconds of the timed polls, the tickers of the last,
// and the TLS connections opened during the timed polls (0 when the connection was kept).
//   node upbit_tickers.js <ccxt folder> <host> <markets A,B,...> <warmup> <rounds>
'use strict';
const path = require('path');
const { createRequire } = require('module');
const diagnostics = require('diagnostics_channel');

async function main() {
  const [dir, host, marketsText, warmupText, roundsText] = process.argv.slice(2);
  const ccxt = createRequire(path.join(dir, 'package.json'))('ccxt');
  const warmup = Number(warmupText);
  const rounds = Number(roundsText);
  // Every connection the client's dispatcher opens.
  let connects = 0;
  diagnostics.channel('undici:client:connected').subscribe(() => {
    ++connects;
  });
  // Replies uncompressed, as the agent gets them (it asks for no compression): the peer would
  // otherwise compress each reply for a client that accepts it (brotli: over 100 ms of a poll
  // here), a cost the agent's side never pays.
  const upbit = new ccxt.upbit(
      {enableRateLimit: false, hostname: host, headers: {'Accept-Encoding': 'identity'}});
  await upbit.loadMarkets();
  const wanted = marketsText.split(',');
  const symbols = wanted.map((id) => {
    const market = upbit.markets_by_id[id];
    if (!market || !market.length) throw new Error(`the peer does not list ${id}`);
    return market[0].symbol;
  });
  let tickers = {};
  for (let i = 0; i < warmup; ++i) tickers = await upbit.fetchTickers(symbols);
  const connectsBefore = connects;
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    const start = process.hrtime.bigint();
    tickers = await upbit.fetchTickers(symbols);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  console.log(JSON.stringify({
    median_ms: times[Math.floor(times.length / 2)],
    tickers: Object.keys(tickers).length,
    connects: connects - connectsBefore
  }));
}

main().catch((error) => {
  console.error(String(error && error.stack ? error.stack : error));
  process.exit(1);
});
