#!/usr/bin/env bash
# Makes the certificates of the local release servers that the update tests start: a test
# authority, a second authority nobody trusts, and server certificates for localhost from each,
# plus one from the trusted authority for another name.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f done ] && exit 0

authority() {
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 3650 \
    -subj "/CN=$2" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}

server() { # name, signing authority, subjectAltName
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$4" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$3" \
    >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 3650 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

authority authority "TavrenGrind Test Authority"
authority stranger "Unknown Test Authority"
server localhost authority "DNS:localhost,IP:127.0.0.1" localhost
server wrong-name authority "DNS:wrong-name.invalid" wrong-name.invalid
server untrusted stranger "DNS:localhost,IP:127.0.0.1" localhost
openssl x509 -in authority.pem -outform DER -out authority.der
touch done
