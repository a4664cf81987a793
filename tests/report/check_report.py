#!/usr/bin/python3
"""Checks examples/report.js in headless Chromium, which runs it on made-up computers (worlds.js) and shows its
pages: check_report.py AXE FOLDER [unittest's arguments]

AXE is axe-core's script. Screenshots are left in FOLDER; reports of a real host that lie there as real-*.html and
real-*.json are checked, too.
"""

import glob
import json
import os
import re
import sys
import tempfile
import unittest

import jsonschema

from browser import Browser

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "../.."))
AXE, FOLDER = (os.path.realpath(path) for path in sys.argv[1:3])
PAGE, MOST = "tervane-report.html", 60 + 90 + 2 * 15  # seconds that all waits may last together
SCREENS = {"desktop": (1280, 800, "light", ""), "dark": (1280, 800, "dark", ""), "phone": (390, 844, "light", ""),
           "print": (690, 1000, "light", "print")}
OFFICE = "w.mail.identities['Main Identity'].Office"
# A change of the computer without trouble, and the one problem that it makes.
TROUBLE = {
    "w.installed[0].IsEnabled = 0": "adapter-disabled",
    "w.installed[0].IsFunctional = 0": "adapter-broken",
    "w.installed[0].BoundIndirectlyOrDirectlyToTcpip = w.installed[0].BoundToTcpip = 0": "adapter-unbound",
    "w.installed.push({...w.installed[0], Cookie: 'another'})": "adapter-down",
    "w.live.push({...w.live[0], IpAddress: '169.254.1.2', DefaultGateway: ''})": "adapter-without-address",
    "w.registry[INTERFACES + CARD + '\\\\LeaseTerminatesTime'] = 1793583000": "lease-ended",
    "w.live = []; w.installed = []": "no-adapter no-gateway",
    "w.live[0].DefaultGateway = '0.0.0.0'": "no-gateway",
    "w.info.DnsServers = ''": "no-name-server",
    "delete w.answers['ping 127.0.0.1']": "tcpip-broken",
    "delete w.answers['ping 192.168.7.42']": "own-address-silent",
    "w.live[0].DefaultGateway = '192.168.7.2'": "gateway-silent",
    "w.info.DnsServers = '192.168.7.54'": "name-server-silent",
    "delete w.answers['ping 192.168.7.53']": "",
    "delete w.answers['port 192.168.7.53:53']": "",
    "w.info.HostName = 'PC-043'": "own-name-unknown",
    "w.info.HostName = ''": "no-host-name",
    "w.registry[PROXY_ENABLE] = 1; w.browser.SocksProxyServer = '192.168.7.9'": "proxy-silent",
    "w.registry[PROXY_ENABLE] = 1; w.browser.HttpProxyServer = 'http://proxy.example:3128'": "proxy-unknown",
    "w.browser.HttpProxyServer = 'leftover.example:3128'": "",
    OFFICE + ".Pop3Port = 995": "mail-server-silent",
    OFFICE + ".SmtpServer = 'smtp.office.example'": "mail-server-unknown",
    OFFICE + ".SmtpServer = 'mail'; w.answers['system mail'] = 20": "",  # as the hosts file knows it
    "w.drives[0].FreeSpace = 4000": "little-space",
    "w.drives[1].FreeSpace = 4000": "",
    "w.drives.shift()": "no-system-drive",
    "w.info.RamSize = 63": "little-memory",
    "w.info.RamSize = 1": "little-memory",
    "w.info.OS = 'error'": "unknown-system",
    "w.info.CpuSpeed = -1": "unknown-processor",
    "w.info.NumOpenUsbPorts = 0": "no-free-usb",
    "delete w.mail.identities": "",
    "w.silent.push('ping 127.0.0.1')": "tcpip-broken",
    "w.missing.push('Tervane.ConfigureIE')": "not-gathered",
    "w.missing.push('Tervane.ConfigureOutlookExpress')": "not-gathered",
    "w.missing.push('Tervane.ConnectivityTester')": "not-gathered",
    "w.missing.push('WScript.Shell', 'WScript.Network')": "",
    "w.drives.push(null)": "not-gathered",
    "w.registry = null": "not-gathered not-gathered not-gathered",
}
PRIVATE = ["10.1.2.3", "172.16.0.1", "172.31.9.9", "192.168.1.1", "127.0.0.1", "169.254.3.4", "localhost", "mailhost",
           "mx.office.lan", "nas.local", "box.home.arpa.", "::1", "fd00::25", "[fe80::1]"]
PUBLIC = ["203.0.113.9", "172.15.0.1", "172.32.0.1", "192.169.1.1", "11.0.0.1", "mail.example.org", "3405803785",
          "0xCB007109", "local.example.org", "fdic.example", "2001:db8::1", "999.168.1.1", "100.64.0.1"]
SYSTEMS = [  # what the registry says, what people call it, version, build
    ({"ProductName": "Windows 10 Home", "DisplayVersion": "22H2", "CurrentBuild": "19045", "UBR": 3803},
     ("Windows 10 Home", "22H2", "19045.3803")),
    ({"ProductName": "Windows 10 Enterprise", "DisplayVersion": "24H2", "CurrentBuildNumber": "26100"},
     ("Windows 11 Enterprise", "24H2", "26100")),
    ({"ProductName": "Windows Server 2022 Standard", "ReleaseId": "2009", "CurrentBuild": "20348"},
     ("Windows Server 2022 Standard", "2009", "20348")),
    ({"ProductName": "Windows 7 Professional", "CSDVersion": "Service Pack 1", "CurrentBuildNumber": "7601"},
     ("Windows 7 Professional", "Service Pack 1", "7601")),
    ({}, ("Windows 10.0", "", "")),
]
SECRETS = ["jane", "jdoe", "pc-042", "office.example", "mail.example", "Main Identity", "Private", "00-10-5A-44-B2-0C",
           "02-1B-77-49-54-FD", "Users", "Profils", "start."]
# What a page cannot show as it is.
UNSHOWN = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f\ud800-\udfff\u202a-\u202e\u2066-\u2069]")


def texts_of(value, path=""):
    """All texts of a document, each with its place."""
    if isinstance(value, str):
        yield path, value
    elif isinstance(value, (dict, list)):
        for key, inner in value.items() if isinstance(value, dict) else enumerate(value):
            yield from texts_of(inner, f"{path}/{key}")


class ReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        cls.browser = Browser(cls.folder.name)
        cls.addClassCleanup(cls.browser.close)
        with open(f"{ROOT}/docs/report.schema.json") as file:
            cls.schema = jsonschema.Draft202012Validator(json.load(file))
        with open(f"{ROOT}/examples/report.js") as report, open(f"{ROOT}/tests/report/worlds.js") as worlds:
            cls.script = f"{worlds.read()}\nconst source = {json.dumps(report.read())};\n"
        with open(AXE) as file:
            cls.axe = file.read()

    def run_report(self, world, *arguments, change=""):
        """What the script does on a computer: its output, files and exit code."""
        result = self.browser.evaluate(
            f"(() => {{ {self.script} const w = worlds.{world}(); w.arguments = {json.dumps(arguments)}; {change};"
            " return run(source, w); })()")
        for text in (result["out"], result["err"], *result["files"].values()):
            self.assertTrue(text.isascii())
        self.assertLess(result["lasted"], MOST * 1000)
        return result

    def document(self, world, *arguments, change=""):
        result = self.run_report(world, "/json", *arguments, change=change)
        document = json.loads(result["out"])
        self.schema.validate(document)
        self.assertEqual(["fine", "problems", "incomplete"].index(document["result"]), result["code"])
        self.assertEqual(result["code"] != 0, bool(document["problems"]))
        return document

    def save(self, name, page):
        path = f"{self.folder.name}/{name}.html"
        with open(path, "w", encoding="ascii") as file:
            file.write(page)
        return path

    def test_what_looks_wrong(self):
        for change, codes in TROUBLE.items():
            with self.subTest(change):
                problems = self.document("fine", change=change)["problems"]
                self.assertEqual(codes.split(), [problem["code"] for problem in problems])
                self.assertTrue(all(problem["text"] and problem["advice"] for problem in problems))

    def test_arguments_and_exit_codes(self):
        cases = [  # computer, arguments, change of it, exit code, files written
            ("fine", [], "", 0, [PAGE]), ("troubled", [], "", 1, [PAGE]),
            ("fine", ["/Redact", "a.htm"], "", 0, ["a.htm"]),
            ("fine", ["/json", "a.json"], "", 0, ["a.json"]), ("troubled", ["/json"], "", 1, []),
            ("fine", ["/?"], "", 0, []), ("fine", ["/jsonx"], "", 2, []), ("fine", ["a", "b"], "", 2, []),
            ("fine", [""], "", 2, []), ("fine", [], "w.unwritable = true", 2, []),
            ("fine", [], "w.missing.push('Ostrel.GeneralSysInfo')", 2, []),
            ("fine", [], "w.silent.push('info')", 2, []),
            ("fine", [], "w.missing.push('Tervane.ConfigureIE')", 2, [PAGE]),
        ]
        for world, arguments, change, code, files in cases:
            with self.subTest(arguments=arguments, change=change):
                result = self.run_report(world, *arguments, change=change)
                self.assertEqual((code, files), (result["code"], list(result["files"])))
        result = self.run_report("fine", change="w.host = 'C:\\\\WINDOWS\\\\System32\\\\WScript.exe'")
        self.assertEqual((0, 1), (result["code"], result["boxes"]))

    def test_progress(self):
        for arguments, stream in ([], "out"), (["/json"], "err"), (["/json", "a.json"], "err"):
            result = self.run_report("troubled", *arguments)
            steps = re.findall(r"^ +\d+\.\d{3} s  (?:ok  |FAILED)?", result[stream], re.MULTILINE)
            self.assertEqual(7 + 16, len(steps))
            self.assertIn('The mail account "Private" would send its password readable', result[stream])
        self.assertEqual("", result["out"])

    def test_no_wait_is_without_bound(self):
        change = ("w.silent = { includes: what => what !== 'info' };"
                  "w.info.DnsServers = Array.from({length: 99}, (_, i) => '10.9.9.' + i).join()")
        result = self.run_report("troubled", "/json", change=change)
        results = [test["result"] for test in json.loads(result["out"])["tests"]]
        self.assertEqual({"failed", "left out"}, set(results))
        self.assertLess(len(results), 40)

    def test_which_login_would_travel_in_clear(self):
        for servers, codes in (PRIVATE, []), (PUBLIC, ["clear-login"]):
            for server in servers:
                with self.subTest(server):
                    problems = self.document("fine", change=f"{OFFICE}.Pop3Server = {server!r}")["problems"]
                    self.assertEqual(codes, [p["code"] for p in problems if p["code"] == "clear-login"])
        secure = f"{OFFICE}.SmtpServer = '203.0.113.9'; {OFFICE}.SmtpSecure = true; {OFFICE}.SmtpAuthentication = true"
        self.assertNotIn("clear-login", [p["code"] for p in self.document("fine", change=secure)["problems"]])

    def test_names_of_systems(self):
        for registry, names in SYSTEMS:
            with self.subTest(names[0]):
                change = f"w.registry = {{}}; for (const [k, v] of Object.entries({registry})) w.registry[NT + k] = v"
                system = self.document("fine", change=change)["machine"]["system"]
                self.assertEqual(names, (system["name"], system["displayVersion"], system["build"]))

    def test_redacting(self):
        change = ("w.browser.HomePage = 'file:///C:/Users/jane.doe/start.htm';"
                  "w.installed[1].Name = 'PCI Adapter of Jane.Doe (JDOE at pc-042), 02-1b-77-49-54-fd, jane@a.example';"
                  "w.environment.USERPROFILE = 'E:\\\\Profils\\\\q7'; w.browser.ProgramPath = 'E:\\\\profils\\\\Q7\\\\IE';"
                  "w.mail.ProgramPath = 'D:\\\\Documents and Settings\\\\jane\\\\msimn.exe';"
                  "w.browser.AutoConfigurationScript = 'http://jane:pw@wpad.office.example/jane.pac?u=jane'")
        page = self.run_report("troubled", "/redact", change=change)
        document = self.run_report("troubled", "/json", "/redact", change=change)
        for text in (page["out"], page["files"][PAGE], document["out"], document["err"]):
            for secret in SECRETS:
                self.assertNotIn(secret.lower(), text.lower())
        redacted = json.loads(document["out"])
        self.schema.validate(redacted)
        self.assertTrue(redacted["redacted"])
        self.assertIn(redacted["machine"]["user"] + " (", redacted["network"]["adapters"][1]["name"])
        self.assertEqual("192.168.7.42", redacted["network"]["adapters"][0]["live"]["address"])
        self.assertEqual([p["code"] for p in self.document("troubled", change=change)["problems"]],
                         [p["code"] for p in redacted["problems"]])

    def test_no_password(self):
        change = ("w.browser.HomePage = 'https://jane:ge;heim:geheim@start.example/?a=1;token=geheim';"
                  "w.browser.AutoConfigurationScript = 'http://wpad.example/#geheim';"
                  "w.browser.HttpProxyServer = 'jane:geheim@proxy.example:80'")
        for arguments in (["/json"], []):
            result = self.run_report("troubled", *arguments, change=change)
            self.assertNotIn("geheim", json.dumps(result))

    def test_hostile_texts(self):
        expected = self.browser.evaluate(f"(() => {{ {self.script} return HOSTILE; }})()").replace("\ud800", "\ufffd")
        texts = [(path, text) for path, text in texts_of(self.document("hostile")) if "#" in text]
        self.assertGreater(len(texts), 50)
        page = self.save("hostile", self.run_report("hostile")["files"][PAGE])
        self.browser.show(page, *SCREENS["desktop"])
        shown = self.browser.evaluate("document.body.textContent")
        for path, text in texts:
            with self.subTest(path):
                address = re.sub(r"#.*", "#...", expected)
                self.assertTrue(expected in text or address in text)
                if not re.search("/(system/code|processor/family|lease/server)$", path):  # not on the page
                    self.assertIn(re.sub(r"\s", " ", UNSHOWN.sub("\ufffd", text)), re.sub(r"\s", " ", shown))
        self.assertEqual([0, "undefined"], self.browser.evaluate(
            "[document.querySelectorAll('script,img,iframe,object,link,a,[onload],[onerror],[style]').length,"
            " typeof hurt]"))

    def check_page(self, name, path, screens):
        for screen in screens:
            with self.subTest(page=name, screen=screen):
                self.browser.complaints.clear()
                self.browser.show(path, *SCREENS[screen])
                self.browser.photograph(f"{FOLDER}/{name}-{screen}.png")
                self.assertEqual([], self.browser.complaints)
                wide = self.browser.evaluate("document.documentElement.scrollWidth - innerWidth")
                self.assertLessEqual(wide, 0, "it must be scrolled sideways")
                violations = self.browser.evaluate(
                    f"(async () => {{ {self.axe}; return (await axe.run()).violations.map(v => v.id + ': ' + "
                    "v.nodes.map(n => n.target + ' ' + n.failureSummary).join('; ')); })()")
                self.assertEqual([], violations)
        self.browser.print(f"{FOLDER}/{name}.pdf")
        with open(f"{FOLDER}/{name}.pdf", "rb") as file:
            self.assertRegex(file.read(), rb"/MediaBox \[0 0 59[45][.0-9]* 84[12]")  # A4

    def test_pages(self):
        incomplete = ("w.registry = null; w.drives = [null];"
                      " w.missing = ['Tervane.ConfigureOutlookExpress', 'Tervane.ConnectivityTester']")
        for name, world, change, screens in (
                ("troubled", "troubled", "", SCREENS), ("fine", "fine", "", ["desktop", "dark"]),
                ("hostile", "hostile", "", ["desktop", "phone"]), ("incomplete", "fine", incomplete, ["desktop"])):
            page = self.run_report(world, change=change)["files"][PAGE]
            self.check_page(name, self.save(name, page), screens)

    def test_real_reports(self):
        """scripts/steps/test-report has put hostile texts into a real registry, and a network around a real host."""
        for path in glob.glob(f"{FOLDER}/real-*.html"):
            self.check_page(os.path.basename(path)[:-5], path, ["desktop"])
        for path in glob.glob(f"{FOLDER}/real-*.json"):
            with open(path, encoding="ascii") as file:
                document = json.load(file)
            self.schema.validate(document)
            results = {f"{t['kind']} {t['of']} {t['target']}": t["result"] for t in document["tests"]}
            self.assertEqual("ok", results["ping gateway 10.56.0.1"], results)
            self.assertEqual("ok", results["port nameServer 10.56.0.1"], results)
            if not document["redacted"]:
                self.assertEqual("ok", results["look-up mailServer mail.shop.example"], results)
                self.assertEqual("failed", results["port mailServer mail.shop.example"], results)
                everything = "\n".join(text for _, text in texts_of(document))
                for text in ("Pencere <b>\u7a93</b> & \"\u0131\u011f\u0130\u015f\"", "<i>\u30e1\u30fc\u30eb</i>",
                             "kullan\u0131c\u0131", "http://jane:(hidden)@start.shop.example/\u7a93"):
                    self.assertIn(text, everything)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
