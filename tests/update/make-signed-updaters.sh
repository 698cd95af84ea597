#!/bin/sh
# Authenticode-signed copies of the Windows test updater: by the publisher the build names, by
# another publisher, a signed copy with one byte of its code changed, and the unsigned program.
# Usage: make-signed-updaters.sh OUTPUT-FOLDER PUBLISHER UPDATER.exe
set -eu
out=$1
publisher=$2
program=$3
mkdir -p "$out"
cd "$out"
openssl req -x509 -newkey rsa:2048 -nodes -keyout authority.key -out authority.pem -days 3650 \
  -subj "/CN=Tavren Test Code Authority" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n' > signing.ext
sign() { # name, common name
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA authority.pem -CAkey authority.key -CAcreateserial \
    -out "$1.pem" -days 3650 -extfile signing.ext 2>/dev/null
  cat "$1.pem" authority.pem > "$1-chain.pem"
  rm -f "$1.exe"
  osslsigncode sign -certs "$1-chain.pem" -key "$1.key" -in "$program" -out "$1.exe" >/dev/null
}
sign publisher "$publisher"
sign other "Someone Else"
cp "$program" unsigned.exe
cp publisher.exe tampered.exe
# One byte of the code section, which the signature's digest covers.
printf 'Z' | dd of=tampered.exe bs=1 seek=1100 conv=notrunc 2>/dev/null
touch done
