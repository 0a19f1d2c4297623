<info [320,240] name="Vocel" author="Vocel" comments="Default skin for 320 x 240 screens"/>
<panel [0,0,320,240] name="Back" file="back.png" src=[0,0,320,240]>
  <text [10,8,140,16] name="Title" font="Sans" size=12 weight=700 color=[232,240,248] scrolling/>
  <text [10,8,140,16] name="Info" font="Sans" size=12 color=[244,190,80] center/>
  <time [12,26,136,30] name="Time" digits=[119,102,68,51,17,0] ticks=[85,34]>
    <sprite file="parts.png" src=[0,0,204,30] alpha="digits_a.png"/>
  </time>
  <level [10,62,140,8] name="VolLevel" file="parts.png" src=[0,450,140,8]/>
  <slider [8,80,144,18] name="Track">
    <level [6,7,132,4] name="RecL" file="parts.png" src=[6,393]/>
    <level [6,7,132,4] name="PlayL" file="parts.png" src=[6,411]/>
    <sprite name="BM" file="parts.png" src=[0,504,3,18] alpha="mark_a.png"/>
    <sprite file="parts.png" src=[0,458,13,18] alpha="thumb_a.png"/>
  </slider>
  <button [4,150,59,60] name="Prev" file="parts.png" src=[0,30,413,60] alpha="button_m.png"/>
  <button [67,150,59,60] name="Rec" file="parts.png" src=[0,90,413,60] alpha="button_m.png"/>
  <button [130,150,59,60] name="Play" file="parts.png" src=[0,150,413,60] alpha="button_m.png"/>
  <button [193,150,59,60] name="Stop" file="parts.png" src=[0,210,413,60] alpha="button_m.png"/>
  <button [256,150,59,60] name="Next" file="parts.png" src=[0,270,413,60] alpha="button_m.png"/>
  <button [4,112,30,28] name="VolDown" file="parts.png" src=[0,330,210,28] alpha="small_m.png"/>
  <slider [38,112,84,28] name="Volume">
    <level [10,10,64,8] name="VolL" file="parts.png" src=[10,432]/>
    <sprite file="parts.png" src=[0,476,21,28] alpha="volthumb_a.png"/>
  </slider>
  <button [126,112,30,28] name="VolUp" file="parts.png" src=[0,358,210,28] alpha="small_m.png"/>
  <filedir [164,4,316,22] name="FileDir"/>
  <filelist [164,22,316,146] name="FileList" style="LVS_EX_FULLROWSELECT LVS_EX_ENABLEQUICKNAV"/>
</panel>
