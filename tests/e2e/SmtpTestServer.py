#!/usr/bin/python3
"""A mail server for the tests: aiosmtpd on a free port of 127.0.0.1.

Prints the port once it listens, stores every message it accepts as
<folder>/<n>.json (envelope, headers and the body decoded by Python's own
email package) and ends when its standard input closes. With --silent it never answers. With --cert it
offers STARTTLS and requires it; with --user it requires AUTH."""
import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("--folder", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--user")
parser.add_argument("--password")
parser.add_argument("--refuse", action="append", default=[])
parser.add_argument("--silent", action="store_true", help="accept connections and never answer")
args = parser.parse_args()


class Store:
    async def handle_RCPT(self, server, session, envelope, address, options):
        if address in args.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        record = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "headers": {k: str(v) for k, v in message.items()},
            "subject": str(message["Subject"]),
            "content_type": message.get_content_type(),
            "charset": message.get_content_charset(),
            "body": message.get_content(),
            "longest_line": max(len(line) for line in raw.split(b"\r\n")),
            "tls": session.ssl is not None,
            "authenticated": bool(session.authenticated),
        }
        n = len([f for f in os.listdir(args.folder) if f.endswith(".json")])
        with open(os.path.join(args.folder, "%d.json.part" % n), "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.rename(os.path.join(args.folder, "%d.json.part" % n), os.path.join(args.folder, "%d.json" % n))
        return "250 Message accepted for delivery"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user \
        and auth_data.password.decode() == args.password
    return AuthResult(success=ok, handled=False)


async def main():
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    loop = asyncio.get_running_loop()

    def factory():
        return SMTP(Store(), hostname="localhost", tls_context=context, require_starttls=context is not None,
                    authenticator=authenticate if args.user else None, auth_required=bool(args.user),
                    auth_require_tls=True, timeout=30)

    if args.silent:
        factory = asyncio.Protocol
    server = await loop.create_server(factory, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


asyncio.run(main())
