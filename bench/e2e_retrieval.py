#!/usr/bin/env python3
"""End-to-end retrieval benchmark (not run by ctest).

Retrieves a generated world with `tallyvane-fetch --all --assets` from `tallyvane-apisim` into a
fresh database, then inserts the same rows into another fresh database with one prepared
statement per table in one transaction (the bare insert), and compares, in the same run:
retrieval time, rows/s, ratio to the bare insert, peak memory of the downloader, database size
against the bare one (growth over the empty database) and a second retrieval with nothing new.

    bench/e2e_retrieval.py --build build               # quick: about 25k and 300k wallet rows
    bench/e2e_retrieval.py --build build --full        # adds about 1M wallet rows
    bench/e2e_retrieval.py --build build --scales 2    # chosen simulator scales only
    bench/e2e_retrieval.py --build build --repeat 1    # one run of each size

Goals: at most 2x the bare insert, rows/s within +-20 % across sizes, peak memory independent
of the wallet size, database at most 1.5x the bare one, second retrieval under 0.2 s.

The bare insert of a small size takes a fifth of a second and varies by a quarter from run to
run, so one run proves little: each size below --repeat-below is measured --repeat times (a fresh
world and databases each time) and the table shows the median run (by its ratio to the bare
insert) with the range of the ratio over all runs.

The bare insert's time stops at its commit, as it always has. Its rows are then still in the
log only, unsynced; "x bare with its closing" also counts the closing that copies them into the
file and syncs it, which the downloader's time (up to its exit) always includes.
"""
import argparse
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
DATA_TABLES = ["mvnav_tWalletTransactions", "mvnav_tWalletJournal", "mvnav_tMarketOrders", "mvnav_tAssets"]


def schema_version(source):
    text = open(os.path.join(source, "src/db/Schema.h")).read()
    return int(re.search(r"CurrentDBVersion\s*=\s*(\d+)", text).group(1))


def new_database(path, source):
    con = sqlite3.connect(path)
    con.executescript(open(os.path.join(source, "src/db/schema.sql")).read())
    con.execute("INSERT OR IGNORE INTO mvnav_tDBInfo (ID, DBVersion) VALUES (1, ?)", (schema_version(source),))
    con.executescript(open(os.path.join(source, "tests/fixtures/static-data.sql")).read())
    con.commit()
    con.close()


def start_simulator(build, scale):
    proc = subprocess.Popen([os.path.join(build, "sim/tallyvane-apisim"), "--port", "0", "--scale", str(scale), "--demo"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines = []
    for line in proc.stdout:
        lines.append(line.rstrip("\n"))
        if "listening on" in line:
            break
    base = lines[-1].split("listening on", 1)[1].strip()
    accounts, current = [], None
    for line in lines:
        if re.match(r"^account \d+", line):
            current = {"char": None, "corp": None}
            accounts.append(current)
        m = re.match(r"^\s+(character|corporation) key: keyID (\d+)\s+vCode (\S+)", line)
        if m and current is not None:
            current["char" if m.group(1) == "character" else "corp"] = (int(m.group(2)), m.group(3))
    return proc, base, accounts


def characters_of(base, key):
    body = urllib.parse.urlencode({"keyID": key[0], "vCode": key[1]}).encode()
    xml = urllib.request.urlopen(base.rstrip("/") + "/account/Characters.xml.aspx", body, timeout=60).read().decode()
    rows = []
    for row in re.findall(r"<row [^>]*>", xml):
        attrs = dict(re.findall(r'(\w+)="([^"]*)"', row))
        rows.append((int(attrs["characterID"]), attrs["name"], int(attrs["corporationID"]), attrs["corporationName"]))
    return rows


def fill_accounts(path, base, accounts):
    con = sqlite3.connect(path)
    for n, acc in enumerate(accounts):
        corp = acc["corp"] or ("", -1)
        con.execute("INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, vCodeChar, keyIDChar, vCodeCorp, keyIDCorp) VALUES (?, ?, ?, ?, ?, ?)",
                    (n, "Account %d" % (n + 1), acc["char"][1], acc["char"][0], corp[1], corp[0]))
        for cid, name, corpID, corpName in characters_of(base, acc["char"]):
            con.execute("INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) VALUES (?, ?, ?, ?, ?, 0)",
                        (n, cid, name, corpID, corpName))
    con.commit()
    con.close()


def peak_memory(pid):
    """The process's own peak resident memory so far (bytes), 0 when it cannot be read."""
    try:
        for line in open("/proc/%d/status" % pid):
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def run_fetch(build, ini, env):
    """Elapsed seconds, peak resident memory (bytes) and exit code of one retrieval."""
    started = time.monotonic()
    proc = subprocess.Popen([os.path.join(build, "src/tallyvane-fetch"), "--config", ini, "--all", "--assets"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    # The child's ru_maxrss would include this script's own memory at the fork (Linux keeps the
    # high-water mark across exec), so the peak is read from the running process instead.
    errors = []
    reader = threading.Thread(target=lambda: errors.append(proc.stderr.read()))
    reader.start()
    peak = 0
    while True:
        peak = max(peak, peak_memory(proc.pid))
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        time.sleep(0.005)
    reader.join()
    proc.returncode = os.waitstatus_to_exitcode(status)
    elapsed = time.monotonic() - started
    if proc.returncode != 0:
        sys.stderr.write(errors[0].decode(errors="replace")[-3000:])
    return elapsed, peak or usage.ru_maxrss * 1024, proc.returncode, usage.ru_utime + usage.ru_stime


def file_size(path):
    con = sqlite3.connect(path)
    con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    con.close()
    return os.path.getsize(path) + (os.path.getsize(path + "-wal") if os.path.exists(path + "-wal") else 0)


def bare_insert(retrieved, path):
    """Seconds to insert every data row of the retrieved database into a fresh one."""
    src = sqlite3.connect(retrieved)
    tables = []
    for t in DATA_TABLES:
        cols = [r[1] for r in src.execute("PRAGMA table_info(%s)" % t) if r[1] != "ID"]
        rows = src.execute("SELECT %s FROM %s" % (", ".join(cols), t)).fetchall()
        tables.append((t, cols, rows))
    src.close()
    con = sqlite3.connect(path, isolation_level=None)
    con.execute("PRAGMA journal_mode=WAL")
    con.execute("PRAGMA synchronous=NORMAL")
    started, cpu = time.monotonic(), time.process_time()
    con.execute("BEGIN")
    for t, cols, rows in tables:
        con.executemany("INSERT INTO %s (%s) VALUES (%s)" % (t, ", ".join(cols), ", ".join("?" * len(cols))), rows)
    con.execute("COMMIT")
    elapsed, cpu = time.monotonic() - started, time.process_time() - cpu
    # Closing copies the log into the file and syncs both: only then are the rows on the disk,
    # as the downloader's are when it exits (its time includes its own closing).
    con.close()
    durable = time.monotonic() - started
    return elapsed, sum(len(r) for _, _, r in tables), cpu, durable


def process_cpu(pid):
    """Processor seconds a running process has used so far."""
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def one_size(build, source, scale, work):
    folder = os.path.join(work, "scale%d" % scale)
    os.makedirs(os.path.join(folder, "run"), mode=0o700)
    db, bare, empty = (os.path.join(folder, n) for n in ("Tallyvane.sqlite", "bare.sqlite", "empty.sqlite"))
    new_database(empty, source)
    shutil.copy(empty, db)
    shutil.copy(empty, bare)
    sim, base, accounts = start_simulator(build, scale)
    try:
        fill_accounts(db, base, accounts)
        ini = os.path.join(folder, "Tallyvane.ini")
        with open(ini, "w") as f:
            f.write("[Database]\r\nConnection=Provider=SQLite;Data Source=%s;\r\n[EVEApi]\r\nEVEApiBaseURL=%s\r\n" % (db, base))
        env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=os.path.join(folder, "run"),
                   XDG_DATA_HOME=os.path.join(folder, "data"), XDG_CONFIG_HOME=os.path.join(folder, "config"))
        sim_before = process_cpu(sim.pid)
        first, peak, code, cpu = run_fetch(build, ini, env)
        sim_cpu = process_cpu(sim.pid) - sim_before
        second, _, code2, _ = run_fetch(build, ini, env)
    finally:
        sim.terminate()
        sim.wait()
    con = sqlite3.connect(db)
    wallet = sum(con.execute("SELECT COUNT(*) FROM %s" % t).fetchone()[0] for t in DATA_TABLES[:2])
    transactions = con.execute("SELECT COUNT(*) FROM mvnav_tWalletTransactions").fetchone()[0]
    cache = con.execute("SELECT COALESCE(SUM(LENGTH(XMLFile)), 0), COUNT(*) FROM mvnav_tXMLCache").fetchone()
    con.close()
    bare_s, rows, bare_cpu, bare_durable = bare_insert(db, bare)
    base_size = os.path.getsize(empty)
    size, bare_size = file_size(db) - base_size, file_size(bare) - base_size
    return {
        "scale": scale, "transactions": transactions, "wallet": wallet, "rows": rows, "first": first, "cpu": cpu, "sim_cpu": sim_cpu, "bare_cpu": bare_cpu,
        "bare": bare_s, "bare_durable": bare_durable, "peak": peak, "size": size, "bare_size": bare_size, "cache": cache, "second": second,
        "ok": code == 0 and code2 == 0,
    }


def summary(runs):
    """The median run by ratio to the bare insert, with the range of the ratio, the highest
    peak memory and the slowest second retrieval over all runs."""
    ordered = sorted(runs, key=lambda r: r["first"] / r["bare"])
    r = dict(ordered[(len(ordered) - 1) // 2])
    ratios = [x["first"] / x["bare"] for x in ordered]
    r["runs"], r["ratio_min"], r["ratio_max"] = len(runs), ratios[0], ratios[-1]
    r["peak"] = max(x["peak"] for x in runs)
    r["second"] = max(x["second"] for x in runs)
    r["ok"] = all(x["ok"] for x in runs)
    return r


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"), help="build folder with src/tallyvane-fetch and sim/tallyvane-apisim")
    ap.add_argument("--source", default=SOURCE, help="source tree whose schema and static-data fixture make the databases")
    ap.add_argument("--full", action="store_true", help="also the largest size (about 1M wallet rows)")
    ap.add_argument("--scales", type=int, nargs="*", help="simulator scales to run instead of the default sizes")
    ap.add_argument("--keep", action="store_true", help="keep the databases")
    ap.add_argument("--repeat", type=int, default=5, help="runs of each size below --repeat-below (default 5)")
    ap.add_argument("--repeat-below", type=int, default=100, help="scales below this are repeated (default 100: all but the largest)")
    args = ap.parse_args()
    scales = args.scales or ([2, 24, 240] if args.full else [2, 24])
    work = tempfile.mkdtemp(prefix="tv-e2e-")
    results = []
    try:
        for scale in scales:
            runs = []
            for n in range(max(1, args.repeat) if scale < args.repeat_below else 1):
                r = one_size(os.path.abspath(args.build), os.path.abspath(args.source), scale, os.path.join(work, "run%d" % n))
                runs.append(r)
                print("scale %d run %d: %.2f s, %.2fx the bare insert" % (scale, n + 1, r["first"], r["first"] / r["bare"]), file=sys.stderr)
            results.append(summary(runs))
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("databases kept in " + work, file=sys.stderr)
    # Beside the elapsed times, the processor time of each side: on a busy machine the elapsed
    # ratio mostly measures the other programs; "client x bare cpu" compares the downloader's
    # own work with the bare insert's, the simulator's generation and compression apart.
    print("| wallet transactions (wallet rows / all rows) | runs | retrieval | cpu | simulator cpu | rows/s | bare insert (cpu) | x bare (range) | x bare with its closing | client x bare cpu | peak memory | database growth | x bare size | page cache (rows) | second retrieval | exit |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for r in results:
        spread = " (%.2f-%.2f)" % (r["ratio_min"], r["ratio_max"]) if r["runs"] > 1 else ""
        print("| %dk (%dk / %dk) | %d | %.2f s | %.2f s | %.2f s | %.1fk | %.2f s (%.2f s) | %.2fx%s | %.2fx | %.2fx | %.0f MB | %.1f MB | %.2fx | %.1f MB (%d) | %.3f s | %s |" % (
            r["transactions"] // 1000, r["wallet"] // 1000, r["rows"] // 1000, r["runs"], r["first"], r["cpu"], r["sim_cpu"], r["rows"] / r["first"] / 1000,
            r["bare"], r["bare_cpu"], r["first"] / r["bare"], spread, r["first"] / r["bare_durable"], r["cpu"] / max(r["bare_cpu"], 1e-9), r["peak"] / 1e6, r["size"] / 1e6,
            r["size"] / max(r["bare_size"], 1), r["cache"][0] / 1e6, r["cache"][1], r["second"], "ok" if r["ok"] else "FAILED"))
    if len(results) > 1:
        rates = [r["rows"] / r["first"] for r in results]
        print("\nrows/s spread: %+.0f %% from the smallest to the largest size" % ((rates[-1] / rates[0] - 1) * 100))


if __name__ == "__main__":
    main()
