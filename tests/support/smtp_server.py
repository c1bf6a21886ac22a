#!/usr/bin/python3
"""A mail submission server on loopback for the mail tests.

With --cert and --key it offers STARTTLS, requires it before anything else and takes logins
only over TLS; without them it offers no STARTTLS at all and would take a login in the clear,
so a test can see that the client never sends one. Every login and message is printed as a
JSON line on stdout; the first line gives the port. It stops on SIGTERM or after --lifetime.

To stand in for a slow or stuck server it can hold a reply back: --stall-data waits before
answering DATA (the client has not sent the message yet), --stall-end waits after the whole
message has arrived (and been printed, as a real server would have stored it) before its 250.
A stall as long as the lifetime is a server that never answers. --refuse answers every message
with a permanent refusal instead of 250.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def emit(**fields):
    print(json.dumps(fields), flush=True)


class Handler:
    def __init__(self, stall_end, refuse):
        self.stall_end = stall_end
        self.refuse = refuse

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or b""
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        b64 = lambda text: base64.b64encode(text.encode("utf-8")).decode()
        emit(event="message", mail_from=envelope.mail_from, rcpt=envelope.rcpt_tos,
             headers=[k for k in msg.keys()], subject=b64(str(msg["subject"])), body=b64(msg.get_content()),
             charset=msg.get_content_charset())
        if self.stall_end:
            await asyncio.sleep(self.stall_end)
        return "554 5.7.1 Message refused" if self.refuse else "250 OK"


class StallingSMTP(SMTP):
    def __init__(self, *args, stall_data=0.0, **kwargs):
        super().__init__(*args, **kwargs)
        self.stall_data = stall_data

    async def smtp_DATA(self, arg):
        if self.stall_data:
            await asyncio.sleep(self.stall_data)
        await super().smtp_DATA(arg)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--lifetime", type=float, default=60.0)
    p.add_argument("--stall-data", type=float, default=0.0)
    p.add_argument("--stall-end", type=float, default=0.0)
    p.add_argument("--refuse", action="store_true")
    args = p.parse_args()

    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode() if isinstance(auth_data, LoginPassword) else ""
        ok = isinstance(auth_data, LoginPassword) and login == args.user and auth_data.password.decode() == args.password
        emit(event="auth", ok=ok, login=login, tls=session.ssl is not None)
        return AuthResult(success=ok)

    def factory():
        return StallingSMTP(Handler(args.stall_end, args.refuse), hostname="localhost", tls_context=tls,
                            require_starttls=tls is not None, authenticator=authenticator, auth_required=True,
                            auth_require_tls=tls is not None, stall_data=args.stall_data)

    async def serve():
        loop = asyncio.get_running_loop()
        stop = loop.create_future()
        loop.add_signal_handler(signal.SIGTERM, lambda: stop.done() or stop.set_result(None))
        server = await loop.create_server(factory, "127.0.0.1", 0)
        emit(event="ready", port=server.sockets[0].getsockname()[1])
        try:
            await asyncio.wait_for(stop, args.lifetime)
        except asyncio.TimeoutError:
            pass
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    sys.exit(main())
