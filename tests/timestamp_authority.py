# A small RFC 3161 time-stamp authority for the signing test, on 127.0.0.1: each POSTed query
# gets openssl ts -reply's answer, signed with the throwaway TSA certificate given. Prints its
# port on the first line, then serves until killed.
# usage: timestamp_authority.py TSA_CONFIG TSA_CERT TSA_KEY
import http.server
import subprocess
import sys
import tempfile

config, cert, key = sys.argv[1:4]


class Authority(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        with tempfile.TemporaryDirectory() as scratch:
            with open(scratch + '/query', 'wb') as f:
                f.write(query)
            made = subprocess.run(['openssl', 'ts', '-reply', '-config', config, '-queryfile', scratch + '/query',
                                   '-signer', cert, '-inkey', key, '-out', scratch + '/reply'], capture_output=True)
            reply = open(scratch + '/reply', 'rb').read() if made.returncode == 0 else b''
        self.send_response(200 if reply else 500)
        self.send_header('Content-Type', 'application/timestamp-reply')
        self.send_header('Content-Length', str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(('127.0.0.1', 0), Authority)
print(server.server_address[1], flush=True)
server.serve_forever()
