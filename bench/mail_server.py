#!/usr/bin/env python3
"""The mail server of the benchmarks, and curl beside it.

Prints three ports in one line: SMTP, which takes any message; POP3, whose message N has N megabytes;
and a timekeeper, which answers "send" (the message that came last) or "fetch N" with the seconds that
curl takes to do that with the same server.
"""
import pathlib
import socketserver
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "scripts" / "lib"))
import mail_server

END = b"\r\n.\r\n"
LINE = b"x" * 78 + b"\r\n"  # a mail's usual line
PIECE = 1 << 20
MEGABYTE = 1000000
taken = [b""]


class Smtp(mail_server.Smtp):
    def do_DATA(self, _):
        self.say("354 Go on")
        pieces, tail = [], b""
        while tail != END:
            pieces.append(self.rfile.read1(PIECE))
            if not pieces[-1]:
                return
            tail = (tail + pieces[-1])[-len(END):]
        taken[0] = b"".join(pieces)[:-len(END)]
        self.say("250 Taken")


class Pop(mail_server.Pop):
    def do_RETR(self, number):
        lines = int(number) * MEGABYTE // len(LINE)
        self.wfile.write(b"+OK\r\nSubject: benchmark\r\n\r\n" + LINE * lines + b".\r\n")


class Timekeeper(socketserver.StreamRequestHandler):
    def handle(self):
        for line in self.rfile:
            what, *number = line.decode().split()
            self.wfile.write((self.send() if what == "send" else self.fetch(*number)) + b"\n")

    def send(self):
        with tempfile.NamedTemporaryFile() as message:
            message.write(taken[0])
            message.flush()
            return self.curl(f"smtp://127.0.0.1:{smtpPort}", "--mail-from", "from@a.example",
                             "--mail-rcpt", "to@b.example", "--upload-file", message.name)

    def fetch(self, number):
        return self.curl(f"pop3://someone:{mail_server.PASSWORD}@127.0.0.1:{popPort}/{number}")

    @staticmethod
    def curl(*arguments):
        run = subprocess.run(["curl", "-sS", "-w", "%{stderr}%{time_total}", *arguments],
                             check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return run.stderr


smtpPort, popPort, *rest = mail_server.start(Smtp, Pop, Timekeeper)
print(smtpPort, popPort, *rest, flush=True)
threading.Event().wait()
