#!/bin/sh
# Makes the test authority and the certificates the presence tests serve, in the folder given:
# ca.pem/ca.key (the test authority), server.pem/server.key (signed by it, for localhost and
# 127.0.0.1), selfsigned.pem/selfsigned.key (the same names, signed by itself).
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
names="subjectAltName=DNS:localhost,IP:127.0.0.1"
openssl req -x509 $ec -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Ravelmoor Test Authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req $ec -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
printf '%s\n' "$names" "basicConstraints=CA:FALSE" "extendedKeyUsage=serverAuth" > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 3650 \
  -extfile server.ext 2>/dev/null
openssl req -x509 $ec -keyout selfsigned.key -out selfsigned.pem -days 3650 -subj "/CN=localhost" \
  -addext "$names" 2>/dev/null
rm -f server.csr server.ext ca.srl
