#!/usr/bin/python3
"""Drives headless Chromium for the remote-control tests: one JSON command a
line on standard input, one JSON answer a line on standard output.

    {"do": "open", "url": U}              load a page
    {"do": "eval", "js": J}               run J in the page; its value
    {"do": "evalAsync", "js": J}          the same for a script that calls
                                          arguments[0](value) when done
    {"do": "hold", "selector": S}         press the pointer on S and keep it down
    {"do": "release"}                     let it go
    {"do": "newTab"}                      open an empty tab in front: the page is hidden
    {"do": "firstTab"}                    bring the first tab back to the front
    {"do": "type", "selector": S, "text": T, "submit": true}
    {"do": "clearCookies"}
    {"do": "screenshot", "path": P}
    {"do": "quit"}

Answers are {"ok": true, "value": ...} or {"ok": false, "error": ...}. The
browser is a phone-sized window with a profile of its own, and everything
that would reach beyond 127.0.0.1 on its own (updates, sync, safe browsing,
metrics) is switched off.
"""
import json
import sys
import tempfile

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
except ImportError:
    sys.stderr.write("pagedriver: Python's selenium is not installed (Debian package python3-selenium)\n")
    sys.exit(1)

PHONE = (390, 844)
QUIET_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-default-apps",
    "--disable-extensions", "--no-pings", "--disable-domain-reliability", "--disable-breakpad",
    "--disable-client-side-phishing-detection", "--metrics-recording-only", "--safebrowsing-disable-auto-update",
    "--disable-features=OptimizationHints,MediaRouter,Translate,AutofillServerCommunication,CertificateTransparencyComponentUpdater",
    "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    "--window-size=%d,%d" % PHONE, "--force-device-scale-factor=2", "--lang=ru",
]


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in QUIET_FLAGS:
        options.add_argument(flag)
    options.add_argument("--user-data-dir=" + profile)
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": PHONE[0], "height": PHONE[1], "pixelRatio": 2.0, "touch": False}})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def main():
    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(profile)
        held = None
        try:
            print(json.dumps({"ok": True, "value": "ready"}), flush=True)
            for line in sys.stdin:
                command = json.loads(line)
                what = command["do"]
                try:
                    value = None
                    if what == "open":
                        driver.get(command["url"])
                        value = driver.current_url
                    elif what == "eval":
                        value = driver.execute_script(command["js"])
                    elif what == "evalAsync":
                        value = driver.execute_async_script(command["js"])
                    elif what == "hold":
                        held = ActionChains(driver)
                        held.click_and_hold(driver.find_element(By.CSS_SELECTOR, command["selector"])).perform()
                    elif what == "release":
                        ActionChains(driver).release().perform()
                    elif what == "newTab":
                        driver.switch_to.new_window("tab")
                    elif what == "firstTab":
                        driver.switch_to.window(driver.window_handles[0])
                    elif what == "type":
                        field = driver.find_element(By.CSS_SELECTOR, command["selector"])
                        field.clear()
                        field.send_keys(command["text"])
                        if command.get("submit"):
                            field.submit()
                    elif what == "clearCookies":
                        driver.delete_all_cookies()
                    elif what == "screenshot":
                        value = driver.save_screenshot(command["path"])
                    elif what == "quit":
                        print(json.dumps({"ok": True, "value": None}), flush=True)
                        break
                    else:
                        raise ValueError("no such command: " + what)
                    print(json.dumps({"ok": True, "value": value}), flush=True)
                except Exception as error:  # the test reads what went wrong
                    print(json.dumps({"ok": False, "error": "%s: %s" % (type(error).__name__, error)}), flush=True)
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
