#!/usr/bin/env python3
"""A TCP forwarder on the loopback interface standing in for a load balancer in front of several relays: each
new connection goes to the first of the backends that takes it, so once one relay is gone its clients' next
connections reach the next. Usage: failover-forwarder.py LISTEN_PORT BACKEND_PORT... It prints
"forwarding on PORT" once it listens."""
import asyncio
import sys


async def pipe(reader, writer):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            writer.write(data)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        try:
            writer.close()
        except (ConnectionError, OSError):
            pass


async def main(listen_port, backends):
    async def forward(client_reader, client_writer):
        for port in backends:
            try:
                backend_reader, backend_writer = await asyncio.open_connection("127.0.0.1", port)
            except OSError:
                continue
            await asyncio.gather(pipe(client_reader, backend_writer), pipe(backend_reader, client_writer))
            return
        client_writer.close()

    server = await asyncio.start_server(forward, "127.0.0.1", listen_port)
    print(f"forwarding on {listen_port}", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), [int(port) for port in sys.argv[2:]]))
