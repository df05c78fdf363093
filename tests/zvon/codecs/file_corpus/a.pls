[playlist]
File1=a.mp3
Title1=A
Length1=3
