#!/usr/bin/python3
# smtp-server.py DIR: a mail server on 127.0.0.1 for tests. Each mail it takes is written to
# DIR/mail-N.eml (written whole, then renamed); a sender whose name begins with "refused"
# is answered 550. The port it listens on goes to DIR/port once it is up. It ends
# on SIGTERM or after ten minutes.
import asyncio
import os
import signal
import socket
import sys

from aiosmtpd.controller import Controller

folder = sys.argv[1]


class Handler:
    count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if address.split("@")[0].startswith("refused"):
            return "550 5.7.1 Sender refused: " + address
        envelope.mail_from = address
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        name = os.path.join(folder, "mail-%d.eml" % Handler.count)
        with open(name + ".tmp", "wb") as f:
            f.write(b"X-Envelope-From: " + envelope.mail_from.encode("utf-8", "surrogateescape") + b"\r\n")
            f.write(b"X-Envelope-To: " + ",".join(envelope.rcpt_tos).encode("utf-8", "surrogateescape") + b"\r\n")
            f.write(envelope.original_content)
        os.rename(name + ".tmp", name)
        return "250 Message accepted"


probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
controller = Controller(Handler(), hostname="127.0.0.1", port=port)
controller.start()
with open(os.path.join(folder, "port.tmp"), "w") as f:
    f.write(str(port))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
signal.signal(signal.SIGTERM, lambda *_: (controller.stop(), sys.exit(0)))
signal.alarm(600)
signal.signal(signal.SIGALRM, lambda *_: (controller.stop(), sys.exit(0)))
while True:
    signal.pause()
